#pragma once

#include <optional>
#include <string>
#include <vector>

#include "facts/snapshot/models.hpp"

// The answers of the kinds that read the index: globs and Python anchors.
namespace tovra::facts::snapshot::detail {

// The covered paths that the query's glob matches, in the order found; nothing without a
// pattern or with one that is not a valid glob. A pattern without "/" is matched against the
// last component of each entry of the base directories; one with "/" against each covered path
// below a base, relative to that base (each path listed once). The bases are the query path,
// or with `recursive` every covered directory at or below it.
std::optional<std::vector<std::string>> glob_answer(const RepositoryObservationIndex& index,
                                                    const RepositoryObservationQuery& query);

// The module that anchors the package at the query path, as a list of at most one path: its
// "__init__.py", else the smallest Python file directly in it, else the smallest Python file
// anywhere below it, else none.
std::vector<std::string> python_anchor_answer(const RepositoryObservationIndex& index,
                                              const std::string& query_path);

}  // namespace tovra::facts::snapshot::detail
