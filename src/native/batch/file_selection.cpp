/*
 * Narrows a list of paths to those that glob patterns let through. Includes and excludes are each
 * compiled into a set, every include is checked against the paths, and one pass then gathers the
 * indices of the paths that remain. The first step to fail ends the selection with its error, so a
 * malformed include is reported before a malformed exclude, and both before an include that
 * matches nothing.
 */
#include "native/batch/file_selection.hpp"

#include <algorithm>
#include <utility>

namespace tovra::native::batch {
namespace {

using platform::glob::Glob;
using platform::result::failure;
using platform::result::Result;

// The first include pattern that matches none of the paths, if any.
const std::string* unmatched_pattern(const PatternSet& includes,
                                     const std::vector<std::string>& patterns,
                                     const std::vector<std::string>& paths) {
    for (std::size_t i = 0; i < includes.size(); ++i) {
        const bool matched = std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
            return includes.pattern_matches(i, path);
        });
        if (!matched) {
            // Points into the caller's list, so the set must have been built from that same list:
            // index i then names the same pattern in both.
            return &patterns[i];
        }
    }
    return nullptr;
}

FileSelection kept_paths(const std::vector<std::string>& paths, const PatternSet& includes,
                         const PatternSet& excludes) {
    FileSelection selection;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // An empty set matches no path, so without the emptiness test a call with excludes alone
        // would keep nothing.
        if ((includes.empty() || includes.matches(paths[i])) && !excludes.matches(paths[i])) {
            selection.selected.push_back(i);
        }
    }
    selection.not_selected = paths.size() - selection.selected.size();
    return selection;
}

}  // namespace

bool PatternSet::matches(std::string_view path) const {
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        if (pattern_matches(i, path)) {
            return true;
        }
    }
    return false;
}

bool PatternSet::pattern_matches(std::size_t index, std::string_view path) const {
    const Pattern& pattern = patterns_[index];
    return pattern.any_depth ? pattern.glob.matches_at_any_depth(path) : pattern.glob.matches(path);
}

Result<PatternSet, SelectionError> build_patterns(const std::vector<std::string>& patterns) {
    PatternSet set;
    set.patterns_.reserve(patterns.size());
    for (const std::string& pattern : patterns) {
        auto glob = Glob::compile(pattern);
        if (!glob) {
            return failure(SelectionError{std::move(glob).error().message});
        }
        const bool any_depth = pattern.find('/') == std::string::npos && pattern != "**";
        set.patterns_.push_back({std::move(glob).value(), any_depth});
    }
    return set;
}

Result<std::optional<FileSelection>, SelectionError> select_execution_files(
    const std::vector<std::string>& paths, const std::vector<std::string>& includes,
    const std::vector<std::string>& excludes) {
    if (includes.empty() && excludes.empty()) {
        return std::optional<FileSelection>();
    }
    auto include_set = build_patterns(includes);
    if (!include_set) {
        return failure(std::move(include_set).error());
    }
    auto exclude_set = build_patterns(excludes);
    if (!exclude_set) {
        return failure(std::move(exclude_set).error());
    }
    if (const std::string* pattern = unmatched_pattern(include_set.value(), includes, paths)) {
        return failure(unmatched_include(*pattern));
    }
    FileSelection selection = kept_paths(paths, include_set.value(), exclude_set.value());
    // With no paths, any include has already failed above as unmatched, so only a call with
    // excludes alone gets here, and it answers an empty selection instead of an error.
    if (selection.selected.empty() && !paths.empty()) {
        return failure(nothing_selected());
    }
    return std::optional<FileSelection>(std::move(selection));
}

}  // namespace tovra::native::batch
