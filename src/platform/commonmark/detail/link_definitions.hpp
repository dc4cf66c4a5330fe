#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/commonmark/detail/link_syntax.hpp"

namespace tovra::platform::commonmark::detail {

// A link reference definition `[label]: destination "title"` read from the start of a
// paragraph's text. It ends after the line ending of its last line.
struct ReferenceDefinition {
    std::uint32_t end = 0;
    RawSpan label;
    RawSpan destination;
    std::optional<RawSpan> title;
};

std::optional<ReferenceDefinition> parse_reference_definition(std::string_view text,
                                                              std::uint32_t pos);

}  // namespace tovra::platform::commonmark::detail
