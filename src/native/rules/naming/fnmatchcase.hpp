#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "native/rules/naming/detail/glob_tokens.hpp"

namespace tovra::native::rules::naming {

// The text as Unicode scalar values, the form names are matched in.
std::u32string scalar_values(std::string_view text);

// A glob pattern compiled once, to be matched against many names.
class CompiledGlob {
public:
    explicit CompiledGlob(std::string_view pattern);

    // Whether the whole name, given as scalar values, matches the pattern (see fnmatchcase).
    bool matches(std::u32string_view name) const;

    // False when the name, given as UTF-8, cannot match: it does not start with the ASCII
    // characters the pattern starts with. A quick test before decoding the name.
    bool may_match(std::string_view name) const noexcept { return name.starts_with(ascii_prefix_); }

private:
    std::vector<detail::GlobToken> tokens_;
    std::string ascii_prefix_;  // the pattern's leading run of ASCII literal characters
};

// Whether the whole name matches the glob pattern, case-sensitively, both read as Unicode scalar
// values: `*` matches any run of characters, `?` any one character, `[...]` one character of a
// class (`!` after the bracket negates it, `a-z` is a range), and every other character, the
// backslash included, only itself. A `[` without its closing `]` is a literal `[`. Answers as
// Python's fnmatch.fnmatchcase does. The work is bounded by the product of the pattern's and the
// name's lengths: no pattern backtracks.
bool fnmatchcase(std::string_view name, std::string_view pattern);

}  // namespace tovra::native::rules::naming
