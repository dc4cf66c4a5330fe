#pragma once

#include <string_view>
#include <vector>

#include "platform/glob/models.hpp"

namespace tovra::platform::glob {

// Whether the whole text (one path component, without "/") matches the component's tokens.
// Code points are compared as decoded UTF-8; a byte that is not valid UTF-8 counts as one
// character of its own. Linear in the text for each star, never exponential.
bool matches_component(const std::vector<Token>& tokens, const std::vector<CharacterClass>& classes,
                       std::string_view text);

}  // namespace tovra::platform::glob
