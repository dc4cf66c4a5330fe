#pragma once

#include <string_view>

#include "platform/glob/errors.hpp"
#include "platform/glob/models.hpp"
#include "platform/result/result.hpp"

namespace tovra::platform::glob {

// Braces may nest this deep; deeper nesting is refused.
inline constexpr std::size_t kMaxGroupDepth = 32;

// Splits a pattern into tokens. A backslash is an ordinary character. Refused: an unclosed
// class, a class range whose end comes before its start, an unclosed or unopened brace group,
// and groups nested deeper than kMaxGroupDepth.
result::Result<TokenizedPattern, GlobError> tokenize_pattern(std::string_view pattern);

// The error for `pattern` with the reason.
GlobError glob_error(std::string_view pattern, std::string_view reason);

}  // namespace tovra::platform::glob
