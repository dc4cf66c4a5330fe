#pragma once

#include <string>
#include <string_view>

namespace tovra::memory::markdown::detail {

// The lower-case, hyphen-joined form that headings are looked up by: runs of alphanumerics,
// lower-cased, joined by single hyphens where white space, "_" or "-" separated them. Any other
// character is dropped, so "don't" gives "dont" and "A+ Grade" gives "a-grade".
std::string slug(std::string_view text);

}  // namespace tovra::memory::markdown::detail
