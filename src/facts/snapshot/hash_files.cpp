/*
 * Hands the path list to the worker pool, which runs file_fingerprint on each path for its result.
 */
#include "facts/snapshot/hash_files.hpp"

#include "facts/snapshot/detail/fingerprints.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::facts::snapshot {

std::vector<std::optional<std::string>> hash_files(const std::vector<std::string>& paths) {
    return platform::workers::parallel_map(paths, detail::file_fingerprint);
}

}  // namespace tovra::facts::snapshot
