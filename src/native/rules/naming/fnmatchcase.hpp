#pragma once

#include <string_view>

namespace tovra::native::rules::naming {

// Whether the whole name matches the glob pattern, case-sensitively, both read as Unicode scalar
// values: `*` matches any run of characters, `?` any one character, `[...]` one character of a
// class (`!` after the bracket negates it, `a-z` is a range), and every other character, the
// backslash included, only itself. A `[` without its closing `]` is a literal `[`. Answers as
// Python's fnmatch.fnmatchcase does. The work is bounded by the product of the pattern's and the
// name's lengths: no pattern backtracks.
bool fnmatchcase(std::string_view name, std::string_view pattern);

}  // namespace tovra::native::rules::naming
