#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facts/snapshot/resolved_directories.hpp"

// Paths compared and rewritten component by component.
namespace tovra::facts::snapshot::detail {

// The components of a path: "/" first when it is absolute, then its names. Empty names and "."
// after the first component are dropped, so "/r/", "/r//" and "/r/." all read as "/", "r".
std::vector<std::string_view> path_components(std::string_view path);

// The components of `path` that follow those of `base`, or nothing when `path` does not start
// with all of `base`'s components.
std::optional<std::vector<std::string_view>> components_below(std::string_view base,
                                                              std::string_view path);

// `path` relative to the repository `root`: its components below the root joined with "/", "."
// for the root itself. Nothing when it is not below the root or a component is not UTF-8.
std::optional<std::string> repository_relative_value(std::string_view root, std::string_view path);

// The components of a canonical path below the root exactly as it was passed in (as bytes).
std::optional<std::vector<std::string>> root_relative_parts(std::string_view root,
                                                            std::string_view canonical);

// The root joined with a repository-relative query path; nothing for an absolute query path,
// which would name a place outside the root.
std::optional<std::string> join_query_path(std::string_view root, std::string_view query_path);

// The target made canonical as far as it exists: the canonical form of its longest existing
// leading part, followed by the names that do not exist (yet). Nothing for a dangling symbolic
// link on the way, a path that ends in "..", or a path with no existing part. With `directories`,
// the canonical forms are found through it.
std::optional<std::string> resolve_target(const std::string& target,
                                          ResolvedDirectories* directories = nullptr);

}  // namespace tovra::facts::snapshot::detail
