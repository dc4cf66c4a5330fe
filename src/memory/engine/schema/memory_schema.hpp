#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "memory/engine/models.hpp"

namespace tovra::memory::engine::schema {

// The layout version of the index file and the version of the markdown parsing that fills it.
// The schema text stores both in its one `meta` row.
inline constexpr std::uint32_t kSchemaVersion = 3;
inline constexpr std::uint32_t kParserContractVersion = 1;

// The one text that creates an index: its tables, its views and the `meta` row, in the order in
// which each object can be created. The build runs exactly this text, and callers are handed it.
std::string_view memory_schema_sql() noexcept;

// The descriptions of the 20 public relations of the index, in their fixed order. Constant data,
// built on first use and shared by every thread.
std::span<const MemorySchemaRelation> relation_descriptions();

// The relation a caller names, with or without the "memory." prefix (exact bytes, no folding),
// or null when there is none.
const MemorySchemaRelation* find_relation(std::string_view name);

// The descriptions of the public relations with the schema and parser contract versions.
MemorySchema memory_schema();

// The description of one relation, named with or without the "memory." prefix; none when no
// public relation has that name.
std::optional<MemorySchemaRelation> memory_relation_schema(std::string_view name);

}  // namespace tovra::memory::engine::schema
