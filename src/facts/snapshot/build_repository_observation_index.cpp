#include "facts/snapshot/build_repository_observation_index.hpp"

namespace tovra::facts::snapshot {

std::optional<RepositoryObservationIndex> build_repository_observation_index(
    const std::string& root, const std::vector<RepositoryObservationQuery>& queries) {
    return RepositoryObservationIndex::build(root, queries);
}

}  // namespace tovra::facts::snapshot
