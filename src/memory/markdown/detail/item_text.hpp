#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown::detail {

// The checkbox written at the start of a list item's source: the marker ("-", "*", "+" or a
// number ending in "." or ")"), white space, then "[", one character and "]" followed by white
// space or the end. Any single character counts, so "[/]" and "[?]" are checkboxes too.
std::optional<Checkbox> read_checkbox(std::string_view item_source);

// An item's plain text from the text collected from its events: trimmed, and when the item has a
// checkbox that the collected text still shows (such as "[/]"), without it.
std::string item_plain_text(std::string_view collected, bool has_checkbox);

// The word before the first ":" of an item's plain text ("depends-on" of "depends-on: [[x]]"),
// when it is made of alphanumerics, "_" and "-" only.
std::optional<std::string> read_leading_key(std::string_view plain_text);

}  // namespace tovra::memory::markdown::detail
