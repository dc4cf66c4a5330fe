#pragma once

#include <optional>
#include <string>
#include <vector>

#include "facts/snapshot/models.hpp"

namespace tovra::facts::snapshot {

// The observation index of the repository at `root` for these queries (one walk of exactly the
// directories they need); nothing when the root cannot be made canonical. Never fails otherwise:
// what cannot be read is left out. With `directories` (see resolved_directories.hpp), the
// directories to walk are resolved through it.
std::optional<RepositoryObservationIndex> build_repository_observation_index(
    const std::string& root, const std::vector<RepositoryObservationQuery>& queries,
    ResolvedDirectories* directories = nullptr);

}  // namespace tovra::facts::snapshot
