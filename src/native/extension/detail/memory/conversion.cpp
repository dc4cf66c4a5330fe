/*
 * Builds nested tuples from engine records, matching fields to Python callers by position alone.
 * Single records are packed field by field, while lists go through tuple_of_records with a
 * converter for one element. The larger shapes reuse the smaller ones, so a change to a record's
 * tuple also changes each result that contains it.
 */
#include "native/extension/detail/memory/conversion.hpp"

#include <utility>
#include <vector>

#include "platform/cpython/values.hpp"

namespace tovra::native::extension::detail::memory {
namespace {

namespace cpython = platform::cpython;
namespace engine = tovra::memory::engine;
using cpython::OwnedRef;

// The tuple of the converted records, one after the other in list order.
template <class Record, class Convert>
OwnedRef tuple_of_records(std::vector<Record>& records, Convert convert) {
    // Finished items are held in owning references until the tuple is built, so an early return
    // releases those already converted.
    std::vector<OwnedRef> items;
    items.reserve(records.size());
    for (auto& record : records) {
        OwnedRef item = convert(std::move(record));
        // The null item itself is returned as the failure, and the records after it are not
        // converted.
        if (!item) {
            return item;
        }
        items.push_back(std::move(item));
    }
    return cpython::tuple_of(std::move(items));
}

OwnedRef column_object(const engine::MemorySchemaColumn& column) {
    return cpython::tuple_of_items(cpython::new_str(column.name), cpython::new_str(column.type),
                                   cpython::new_bool(column.nullable),
                                   cpython::new_str(column.description));
}

OwnedRef relation_triple(const engine::MemorySchemaRelation& relation) {
    return cpython::tuple_of_items(cpython::new_str(relation.name), cpython::new_str(relation.kind),
                                   cpython::new_str(relation.description));
}

}  // namespace

OwnedRef memory_schema_object(engine::MemorySchema schema) {
    // Only the triple of each relation is listed here; the columns appear in
    // memory_relation_schema_object alone.
    return cpython::tuple_of_items(cpython::new_int(schema.schema_version),
                                   cpython::new_int(schema.parser_contract_version),
                                   tuple_of_records(schema.relations, relation_triple));
}

OwnedRef memory_relation_schema_object(engine::MemorySchemaRelation relation) {
    return cpython::tuple_of_items(cpython::new_str(relation.name), cpython::new_str(relation.kind),
                                   cpython::new_str(relation.description),
                                   tuple_of_records(relation.columns, column_object));
}

OwnedRef index_summary_object(const engine::IndexSummary& summary) {
    // Callers tell these integers apart by index only: links is item 3 and graph_diagnostics item
    // 8. Inserting a counter in the middle would shift all the later ones.
    return cpython::tuple_of_items(
        cpython::new_int(summary.documents), cpython::new_int(summary.sections),
        cpython::new_int(summary.list_items), cpython::new_int(summary.links),
        cpython::new_int(summary.tags), cpython::new_int(summary.skill_files),
        cpython::new_int(summary.source_diagnostics), cpython::new_int(summary.corpus_diagnostics),
        cpython::new_int(summary.graph_diagnostics));
}

OwnedRef memory_diagnostic_object(engine::MemoryDiagnostic diagnostic) {
    // The test asks whether a value is present, not whether it is nonzero, so a stored 0 becomes
    // the integer 0 and only an absent value becomes None.
    const auto optional_int = [](const std::optional<std::uint64_t>& value) {
        return value ? cpython::new_int(*value) : cpython::none();
    };
    return cpython::tuple_of_items(
        cpython::new_str(diagnostic.code), cpython::new_str(diagnostic.path),
        optional_int(diagnostic.line), optional_int(diagnostic.column),
        cpython::new_str(diagnostic.message), cpython::new_str(diagnostic.remediation));
}

OwnedRef memory_check_result_object(engine::MemoryCheckResult result) {
    // The summary is optional as well, so it is dereferenced only after the test; the pair keeps
    // two items either way.
    return cpython::tuple_of_items(
        tuple_of_records(result.diagnostics, memory_diagnostic_object),
        result.summary ? index_summary_object(*result.summary) : cpython::none());
}

}  // namespace tovra::native::extension::detail::memory
