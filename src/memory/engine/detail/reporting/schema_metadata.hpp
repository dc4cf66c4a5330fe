#pragma once

#include <span>
#include <string_view>

#include "memory/engine/models.hpp"

namespace tovra::memory::engine::detail::reporting {

// The descriptions of the 20 public relations of the index, in their fixed order. Constant data,
// built on first use and shared by every thread.
std::span<const MemorySchemaRelation> relation_descriptions();

// The relation a caller names, with or without the "memory." prefix (exact bytes, no folding),
// or null when there is none.
const MemorySchemaRelation* find_relation(std::string_view name);

}  // namespace tovra::memory::engine::detail::reporting
