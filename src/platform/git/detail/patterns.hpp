#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/git/detail/glob.hpp"

namespace tovra::platform::git::detail {

// One pattern of an ignore file, read with Git's rules: "!" negates it, a trailing "/" limits
// it to folders, a pattern without "/" matches the last component of a path at any depth, and
// any other is anchored to the folder of its file (a leading "/" only anchors).
class ExcludePattern {
  public:
    // The pattern of one line whose line break, trailing carriage return and comments are
    // already gone; nothing for a line that holds no pattern.
    static std::optional<ExcludePattern> parse(std::string_view line, std::uint32_t line_number);

    const std::string& text() const { return text_; }  // the line as written, "!" included
    bool negated() const { return negated_; }
    std::uint32_t line() const { return line_; }

    // Whether the pattern, read from the ignore file of folder `base` ("" for the top of the
    // work tree and for files outside it), matches `path`, relative to the top.
    bool matches(std::string_view path, std::string_view base, bool is_directory,
                 bool fold_case) const;

  private:
    enum class NameTest : std::uint8_t { equals, ends_with, glob };

    ExcludePattern(std::string text, std::uint32_t line) : text_(std::move(text)), line_(line) {}
    bool matches_name(std::string_view name, bool fold_case) const;
    bool matches_anchored(std::string_view path, std::string_view base, bool fold_case) const;

    std::string text_;
    std::uint32_t line_ = 0;
    bool negated_ = false;
    bool directories_only_ = false;
    bool name_only_ = false;  // no "/" in the pattern: tested against the last component
    NameTest name_test_ = NameTest::glob;
    std::string literal_;  // the whole name, the suffix after "*", or the literal lead of a path
    std::optional<Glob> glob_;  // what follows the literal part, when anything does
};

// The patterns of one ignore file.
struct PatternList {
    std::string base;                   // the file's folder relative to the top, "" for none
    std::optional<std::string> source;  // the file the patterns were read from
    std::vector<ExcludePattern> patterns;
};

// Reads the content of an ignore file: one pattern per line, "#" starting a comment line, a
// leading byte-order mark skipped, trailing spaces dropped unless escaped with a backslash.
PatternList parse_pattern_file(std::string_view content, std::string base,
                               std::optional<std::string> source);

// The last pattern of the list that matches the path, negated or not: within one file the
// last matching line decides.
const ExcludePattern* last_matching_pattern(const PatternList& list, std::string_view path,
                                            bool is_directory, bool fold_case);

}  // namespace tovra::platform::git::detail
