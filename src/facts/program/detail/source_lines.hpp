#pragma once

#include <cstddef>
#include <string_view>

namespace tovra::facts::program::detail {

// The number of lines of a UTF-8 source as Python's `len(source.splitlines())` counts them:
// LF, VT, FF, CR, CR LF (one break), FS, GS, RS, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR
// end a line, and text after the last break is one more line when it is not empty.
std::size_t count_source_lines(std::string_view source) noexcept;

}  // namespace tovra::facts::program::detail
