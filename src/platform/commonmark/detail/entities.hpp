#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovra::platform::commonmark::detail {

// A character reference recognised at the start of a text: `&name;`, `&#digits;` or
// `&#xhex;`. `length` is how many bytes it spans; `text` is what it stands for (a view into a
// static table, or into `buffer` for numeric references).
struct CharacterReference {
    std::uint32_t length = 0;
    std::string_view text;
};

// Reads the character reference at the start of `text` (which begins with '&'). Numeric
// references have 1 to 7 decimal or 1 to 6 hexadecimal digits; zero, surrogates and values
// past U+10FFFF give U+FFFD. `buffer` receives the UTF-8 of a numeric reference.
std::optional<CharacterReference> read_character_reference(std::string_view text,
                                                           std::string& buffer);

}  // namespace tovra::platform::commonmark::detail
