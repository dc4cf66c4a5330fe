#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/batch/errors.hpp"
#include "native/batch/models.hpp"
#include "platform/glob/glob.hpp"
#include "platform/result/result.hpp"

namespace tovra::native::batch {

// Patterns compiled together; a path matches the set when it matches any one of them. A pattern
// with "/" is matched against the whole path, where "*" never crosses a "/"; any other pattern
// (except "**", which matches everything anyway) names a file at any depth: "conftest.py" is
// every file of that name.
class PatternSet {
  public:
    bool matches(std::string_view path) const;
    // Whether the pattern at `index` (in the order given) matches on its own.
    bool pattern_matches(std::size_t index, std::string_view path) const;
    std::size_t size() const { return patterns_.size(); }
    bool empty() const { return patterns_.empty(); }

  private:
    struct Pattern {
        platform::glob::Glob glob;
        bool any_depth;
    };

    friend platform::result::Result<PatternSet, SelectionError> build_patterns(
        const std::vector<std::string>& patterns);

    std::vector<Pattern> patterns_;
};

// The set of the patterns, or the glob error of the first one that does not compile.
platform::result::Result<PatternSet, SelectionError> build_patterns(
    const std::vector<std::string>& patterns);

// The paths that the includes keep (all of them when there are none) and the excludes do not
// remove; nothing when both lists are empty. Fails on a pattern that does not compile, on an
// include pattern that matches no path (excludes aside), and when paths were given but none
// is left.
platform::result::Result<std::optional<FileSelection>, SelectionError> select_execution_files(
    const std::vector<std::string>& paths, const std::vector<std::string>& includes,
    const std::vector<std::string>& excludes);

}  // namespace tovra::native::batch
