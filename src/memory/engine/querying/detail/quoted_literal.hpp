#pragma once

#include <string>
#include <string_view>

namespace tovra::memory::engine::querying::detail {

// The text as a quoted literal for a message: enclosed in double quotes, a backslash or double
// quote escaped with a backslash, tab, carriage return, line feed and NUL written as \t, \r, \n
// and \0, and every other character that would not show as itself (a control, format, private,
// unassigned or separator character other than the space, or a combining mark) written as
// \u{<hex>}. Bytes that are not UTF-8 are read as U+FFFD.
std::string quoted_literal(std::string_view text);

}  // namespace tovra::memory::engine::querying::detail
