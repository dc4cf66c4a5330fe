/*
 * Forwards to RepositoryObservationIndex::build as a free function, passing the optional directory
 * resolver on as given, null included.
 */
#include "facts/snapshot/build_repository_observation_index.hpp"

namespace tovra::facts::snapshot {

std::optional<RepositoryObservationIndex> build_repository_observation_index(
    const std::string& root, const std::vector<RepositoryObservationQuery>& queries,
    ResolvedDirectories* directories) {
    return RepositoryObservationIndex::build(root, queries, directories);
}

}  // namespace tovra::facts::snapshot
