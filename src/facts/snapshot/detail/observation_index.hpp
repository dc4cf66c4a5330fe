#pragma once

#include <string>
#include <vector>

#include "facts/snapshot/models.hpp"
#include "facts/snapshot/resolved_directories.hpp"

// The walk behind RepositoryObservationIndex::build.
namespace tovra::facts::snapshot::detail {

// The directories to walk for the queries that read listings ("directory_entries",
// "python_anchor", "glob"): the root joined with each such query path that is a directory whose
// canonical form lies inside the root, sorted component by component, without duplicates and
// without any that lies below another. `root` is canonical. With `directories`, the canonical
// forms are found through it.
std::vector<std::string> traversal_roots(const std::string& root,
                                         const std::vector<RepositoryObservationQuery>& queries,
                                         ResolvedDirectories* directories = nullptr);

// Records every entry below the traversal root into the index's entry lists and sets.
void record_tree(const std::string& traversal_root, RepositoryObservationIndex& index);

// Fills covered_directories and covered_paths from what the walks recorded.
void cover_directories(const std::vector<std::string>& roots, RepositoryObservationIndex& index);

}  // namespace tovra::facts::snapshot::detail
