/*
 * Turns the engine's C++ results into nested Python tuples in which a value is known by its place.
 * Single values go through the cpython constructors, lists go through tuple_of_records with one
 * converter per record, and larger results are put together from the smaller converters, so a
 * change to a record's tuple also shows in the results that contain it. An absent optional value
 * becomes None in its own place, which keeps the tuple's length fixed. The code makes Python
 * objects throughout, so the caller must hold the interpreter lock.
 */
#include "extension/memory/detail/conversion.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cpython/values.hpp"

namespace tovra::extension::memory::detail {
namespace {

namespace cpython = platform::cpython;
namespace engine = tovra::memory::engine;
using cpython::OwnedRef;

// The converted records, one after the other in list order, gathered by `gather` (tuple_of or
// list_of); the first failure ends the conversion.
template <class Records, class Convert>
OwnedRef sequence_of_records(Records& records, Convert convert,
                             OwnedRef (*gather)(std::vector<OwnedRef>)) {
    // Owns the objects made so far: if the third record fails, leaving the function releases the
    // first two.
    std::vector<OwnedRef> items;
    items.reserve(records.size());
    for (auto& record : records) {
        // The record is passed as an rvalue: a converter taking it by value may empty it, one
        // taking a const reference only reads it. Treat the list as used up afterwards.
        OwnedRef item = convert(std::move(record));
        if (!item) {
            return item;
        }
        items.push_back(std::move(item));
    }
    return gather(std::move(items));
}

// The tuple of the converted records.
template <class Records, class Convert>
OwnedRef tuple_of_records(Records& records, Convert convert) {
    return sequence_of_records(records, convert, cpython::tuple_of);
}

// Only an absent text becomes None; a present but empty one is still a str.
OwnedRef optional_str(const std::optional<std::string>& text) {
    return text ? cpython::new_str(*text) : cpython::none();
}

OwnedRef column_object(const engine::MemorySchemaColumn& column) {
    return cpython::tuple_of_items(cpython::new_str(column.name), cpython::new_str(column.type),
                                   cpython::new_bool(column.nullable),
                                   cpython::new_str(column.description));
}

// Leaves the relation's columns out; memory_relation_schema_object adds them as a fourth item.
OwnedRef relation_triple(const engine::MemorySchemaRelation& relation) {
    return cpython::tuple_of_items(cpython::new_str(relation.name), cpython::new_str(relation.kind),
                                   cpython::new_str(relation.description));
}

// The nine counters callers are shown, in the same order for a build and for a summary, so the
// two compare element by element.
template <class Counters>
OwnedRef summary_tuple(const Counters& summary) {
    // Reads the counters by member name, so a summary type must have all nine. Callers see
    // positions, documents being item 0 and graph_diagnostics item 8, and a counter inserted
    // between them shifts the later ones for both summary types.
    return cpython::tuple_of_items(
        cpython::new_int(summary.documents), cpython::new_int(summary.sections),
        cpython::new_int(summary.list_items), cpython::new_int(summary.links),
        cpython::new_int(summary.tags), cpython::new_int(summary.skill_files),
        cpython::new_int(summary.source_diagnostics), cpython::new_int(summary.corpus_diagnostics),
        cpython::new_int(summary.graph_diagnostics));
}

}  // namespace

OwnedRef memory_schema_object(engine::MemorySchema schema) {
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
    return summary_tuple(summary);
}

OwnedRef memory_summary_object(const engine::MemorySummary& summary) {
    return summary_tuple(summary);
}

OwnedRef memory_diagnostic_object(engine::MemoryDiagnostic diagnostic) {
    // Tests presence, not the number: a stored 0 gives the int 0, not None.
    const auto optional_int = [](const std::optional<std::uint64_t>& value) {
        return value ? cpython::new_int(*value) : cpython::none();
    };
    return cpython::tuple_of_items(
        cpython::new_str(diagnostic.code), cpython::new_str(diagnostic.path),
        optional_int(diagnostic.line), optional_int(diagnostic.column),
        cpython::new_str(diagnostic.message), cpython::new_str(diagnostic.remediation));
}

OwnedRef memory_check_result_object(engine::MemoryCheckResult result) {
    // The result stays a pair without a summary, so callers can unpack two items either way.
    return cpython::tuple_of_items(
        tuple_of_records(result.diagnostics, memory_diagnostic_object),
        result.summary ? index_summary_object(*result.summary) : cpython::none());
}

OwnedRef sync_summary_object(const engine::SyncSummary& summary) {
    // The two flags sit among the counts: rebuilt is item 5 and source_changed item 6, followed by
    // documents, sections and links as items 7 to 9.
    return cpython::tuple_of_items(
        cpython::new_int(summary.added), cpython::new_int(summary.changed),
        cpython::new_int(summary.moved), cpython::new_int(summary.removed),
        cpython::new_int(summary.unchanged), cpython::new_bool(summary.rebuilt),
        cpython::new_bool(summary.source_changed), cpython::new_int(summary.documents),
        cpython::new_int(summary.sections), cpython::new_int(summary.links));
}

OwnedRef memory_archive_result_object(engine::MemoryArchiveResult result) {
    const auto move_pair = [](engine::MemoryArchiveMove move) {
        return cpython::tuple_of_items(cpython::new_str(move.source),
                                       cpython::new_str(move.destination));
    };
    return cpython::tuple_of_items(
        tuple_of_records(result.moves, move_pair),
        result.sync ? sync_summary_object(*result.sync) : cpython::none());
}

OwnedRef memory_overview_object(const engine::MemoryOverview& overview) {
    // Twelve integers told apart by position alone: items 0 to 4 count active tasks by state, 5 to
    // 7 the other active documents, 8 and 9 the archived ones, 10 and 11 the totals. Swapping two
    // would go unnoticed by the compiler.
    return cpython::tuple_of_items(
        cpython::new_int(overview.active_not_started_tasks),
        cpython::new_int(overview.active_in_progress_tasks),
        cpython::new_int(overview.active_completed_tasks),
        cpython::new_int(overview.active_cancelled_tasks),
        cpython::new_int(overview.active_superseded_tasks), cpython::new_int(overview.active_notes),
        cpython::new_int(overview.active_decisions), cpython::new_int(overview.active_skills),
        cpython::new_int(overview.archived_tasks),
        cpython::new_int(overview.archived_other_documents),
        cpython::new_int(overview.total_documents), cpython::new_int(overview.total_sections));
}

OwnedRef memory_graph_node_object(engine::MemoryGraphNode node) {
    return cpython::tuple_of_items(
        cpython::new_str(node.identity), cpython::new_str(node.artifact_kind),
        cpython::new_str(node.archive_state), cpython::new_str(node.repository_relative_path),
        cpython::new_str(node.basename), cpython::new_str(node.slug), optional_str(node.title),
        cpython::new_int(node.depth), cpython::new_bool(node.is_root));
}

OwnedRef memory_graph_edge_object(engine::MemoryGraphEdge edge) {
    // The target is given as a str whether or not it resolved; only the resolved identity, item 5,
    // can be None.
    return cpython::tuple_of_items(
        cpython::new_str(edge.source_identity), cpython::new_int(edge.ordinal),
        cpython::new_str(edge.relationship), cpython::new_str(edge.target),
        cpython::new_str(edge.resolution_status), optional_str(edge.resolved_document_identity),
        cpython::new_bool(edge.on_cycle));
}

OwnedRef memory_graph_result_object(engine::MemoryGraphResult result) {
    // Each part is built and checked in its own statement because C++ does not fix the order in
    // which call arguments are evaluated. A failure thus stops the work before the next part is
    // begun, and the parts already made are released on return.
    OwnedRef roots = tuple_of_strs(result.roots);
    if (!roots) {
        return roots;
    }
    OwnedRef nodes = tuple_of_records(result.nodes, memory_graph_node_object);
    if (!nodes) {
        return nodes;
    }
    OwnedRef edges = tuple_of_records(result.edges, memory_graph_edge_object);
    if (!edges) {
        return edges;
    }
    return cpython::tuple_of_items(
        cpython::new_str(result.match_kind), std::move(roots), std::move(nodes), std::move(edges),
        cpython::new_bool(result.node_limit_reached), cpython::new_bool(result.edge_limit_reached));
}

}  // namespace tovra::extension::memory::detail
