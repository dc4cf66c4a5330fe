#pragma once

#include <string_view>
#include <vector>

#include "platform/glob/errors.hpp"
#include "platform/glob/models.hpp"
#include "platform/result/result.hpp"

namespace tovra::platform::glob {

// A pattern may stand for at most this many brace-free forms.
inline constexpr std::size_t kMaxAlternatives = 1024;

// The brace-free forms of a tokenized pattern, split into path components: "{a,b}/c" gives
// a/c and b/c, in the order the braces list them. "**" must be a whole component of every form
// ("a/**", "**/b", "a/**/b", "**"); anywhere else it is refused, and so is a pattern with more
// than kMaxAlternatives forms. `pattern` only words the errors.
result::Result<std::vector<Alternative>, GlobError> expand_alternatives(
    std::string_view pattern, const std::vector<Token>& tokens);

}  // namespace tovra::platform::glob
