/*
 * Answers questions about the index's schema from the reporting code's descriptions, without
 * taking a database path.
 */
#include "memory/engine/main/memory_schema.hpp"

#include "memory/engine/detail/reporting/schema_metadata.hpp"
#include "memory/engine/detail/reporting/schema_sql.hpp"

namespace tovra::memory::engine::main {

namespace reporting = detail::reporting;

std::string_view memory_schema_sql() noexcept {
    return reporting::schema_sql();
}

MemorySchema memory_schema() {
    const auto relations = reporting::relation_descriptions();
    // The relations are copied into the result's own vector, but their names and descriptions
    // remain views of text held elsewhere.
    return MemorySchema{{relations.begin(), relations.end()},
                        reporting::kSchemaVersion,
                        reporting::kParserContractVersion};
}

std::optional<MemorySchemaRelation> memory_relation_schema(std::string_view name) {
    const MemorySchemaRelation* relation = reporting::find_relation(name);
    if (relation == nullptr) {
        return std::nullopt;
    }
    // Returns a copy, so callers never hold the lookup's pointer.
    return *relation;
}

}  // namespace tovra::memory::engine::main
