#pragma once

#include <string_view>

#include "memory/markdown/types.hpp"

namespace tovra::memory::markdown::detail {

// The role of a heading whose slug is exactly one of the kind texts or their aliases
// ("goals", "risk", "acceptance-criteria", ...); none otherwise.
SemanticKind semantic_kind_of_slug(std::string_view slug);

// The relationship whose text equals the leading key exactly (case matters); none otherwise.
RelationshipKind relationship_kind_of_key(std::string_view leading_key);

}  // namespace tovra::memory::markdown::detail
