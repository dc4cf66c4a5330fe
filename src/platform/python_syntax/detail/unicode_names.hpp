#pragma once

#include <optional>
#include <string_view>

namespace tovra::platform::python_syntax::detail {

// The character that a `\N{...}` escape names: a Unicode character name or name alias of any
// type, Hangul syllables and CJK unified ideographs included, compared without regard to case.
// Nothing for an unknown name.
std::optional<char32_t> lookup_character_name(std::string_view name);

}  // namespace tovra::platform::python_syntax::detail
