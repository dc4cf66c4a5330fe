#pragma once

#include <string_view>
#include <vector>

#include "platform/glob/errors.hpp"
#include "platform/glob/models.hpp"
#include "platform/result/result.hpp"

namespace tovra::platform::glob {

// A compiled glob pattern, matched against "/"-separated relative paths. Syntax:
//   ?        one character other than "/"
//   *        any run of characters without "/" (a leading "." included)
//   **       a whole path component only: "**/x" is x in any directory, "a/**/b" is b at any
//            depth below a (a/b included), "a/**" is everything below a, "**" alone everything
//   [abc]    one character of the class; "a-z" is a range, "[!...]" the complement; "]" first
//            and "-" first or last stand for themselves; a class never matches "/"
//   {a,b}    any of the comma-separated alternatives, which may hold any of the above and nest
// Everything else, a backslash included, stands for itself; matching is case-sensitive and by
// code point (a byte that is not valid UTF-8 is one character of its own).
class Glob {
  public:
    // The compiled pattern, or why it is not a valid glob.
    static result::Result<Glob, GlobError> compile(std::string_view pattern);

    // Whether the whole path matches.
    bool matches(std::string_view path) const;

    // Whether the path, or what follows any of its "/", matches: the pattern at any depth, as
    // "**/" followed by the pattern would match. The pattern stays whole, so one with braces or
    // commas of its own keeps its meaning, and its errors quote it as written.
    bool matches_at_any_depth(std::string_view path) const;

  private:
    Glob(std::vector<Alternative> alternatives, std::vector<CharacterClass> classes)
        : alternatives_(std::move(alternatives)), classes_(std::move(classes)) {}

    enum class Depth : bool { whole_path, any };

    bool matches_in_step(const Alternative& alternative, std::string_view path) const;
    bool matches_across(const Alternative& alternative, const std::vector<std::string_view>& parts,
                        Depth depth) const;

    std::vector<Alternative> alternatives_;
    std::vector<CharacterClass> classes_;
};

}  // namespace tovra::platform::glob
