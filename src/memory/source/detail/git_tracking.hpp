#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/git/excludes.hpp"
#include "platform/git/repository.hpp"

namespace tovra::memory::source::detail {

// What classifying needs of the Git repository around a repository root, opened once for one
// discovery run: the repository, its index and its exclude rules, and where the root lies in the
// work tree. The root is resolved to its canonical path once, so a relative root or one reached
// through a link answers as its canonical path does (the memory folder below it is walked
// without following links, so its records lie where the canonical root says).
struct GitClassification {
    platform::git::Repository repository;
    platform::git::Index index;
    platform::git::ExcludeRules rules;
    std::string root;               // the repository root as the caller gave it
    std::string root_in_work_tree;  // the canonical root below the work tree, "" for the top
};

// Nothing when the root cannot be resolved, lies in no repository, in a bare one or outside its
// work tree, or when the index or the exclude rules cannot be read.
std::optional<GitClassification> open_git_classification(const std::string& repository_root);

// The part of `path` below `base`, compared name by name ("" and "." names ignored), as a
// "/"-joined text; nothing when `base` is not a leading part of `path`.
std::optional<std::string> path_below(std::string_view base, std::string_view path);

// Whether two paths name the same file once written alike, name by name.
bool same_path(std::string_view left, std::string_view right);

}  // namespace tovra::memory::source::detail
