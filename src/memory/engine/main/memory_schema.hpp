#pragma once

#include <optional>
#include <string_view>

#include "memory/engine/models.hpp"

namespace tovra::memory::engine::main {

// The schema text of the index: what the build runs and what callers are shown.
std::string_view memory_schema_sql() noexcept;

// The descriptions of the public relations with the schema and parser contract versions.
MemorySchema memory_schema();

// The description of one relation, named with or without the "memory." prefix; none when no
// public relation has that name.
std::optional<MemorySchemaRelation> memory_relation_schema(std::string_view name);

}  // namespace tovra::memory::engine::main
