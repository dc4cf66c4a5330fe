/*
 * Puts the work paths in a hash set of views into the caller's strings, then walks the ordered
 * paths once, so the indices come out ascending without a sort and without copying text.
 */
#include "native/batch/partition.hpp"

#include <string_view>
#include <unordered_set>

namespace tovra::native::batch {

std::vector<std::size_t> partition_execution_targets(const std::vector<std::string>& ordered_paths,
                                                     const std::vector<std::string>& work_paths) {
    const std::unordered_set<std::string_view> work(work_paths.begin(), work_paths.end());
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < ordered_paths.size(); ++i) {
        if (work.count(ordered_paths[i]) != 0) {
            indices.push_back(i);
        }
    }
    return indices;
}

}  // namespace tovra::native::batch
