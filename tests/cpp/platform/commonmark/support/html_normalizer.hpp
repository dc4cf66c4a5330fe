#pragma once

#include <string>
#include <string_view>

namespace tovra::platform::commonmark::testing {

// Brings two renderings of the same document to one form before they are compared: whitespace
// runs outside <pre> become one space and vanish next to block-level tags, attributes are
// sorted, `/>` becomes `>`, character references are decoded and re-escaped minimally, a cell
// alignment written as a style becomes an `align` attribute, and an empty <tbody> goes.
std::string normalize_html(std::string_view html);

}  // namespace tovra::platform::commonmark::testing
