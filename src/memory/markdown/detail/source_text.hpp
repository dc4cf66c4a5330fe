#pragma once

#include <string>
#include <string_view>

#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown::detail {

// The text of a record's range, or the empty text when the range would split a character.
std::string source_text(std::string_view text, const SourceRange& range);

}  // namespace tovra::memory::markdown::detail
