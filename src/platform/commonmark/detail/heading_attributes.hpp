#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/commonmark/models.hpp"

namespace tovra::platform::commonmark::detail {

// Where an attribute block `{...}` that closes text[start, end) begins: the content must end
// with `}` and reach back to a `{` with no `{`, `}`, `<`, `>`, `\` or line ending between.
std::optional<std::uint32_t> find_attribute_block(std::string_view text, std::uint32_t start,
                                                  std::uint32_t end);

// The attributes of a block's inside (between the braces): `#id`, `.class`, `key` and
// `key=value`, separated by spaces, tabs and form feeds. Empty ids and classes are ignored;
// the last id wins.
HeadingAttributes parse_attribute_block(std::string_view inside);

}  // namespace tovra::platform::commonmark::detail
