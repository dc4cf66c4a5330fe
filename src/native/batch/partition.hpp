#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tovra::native::batch {

// The ascending indices of the ordered paths that are also work paths (exact text equality;
// every copy of a repeated ordered path counts).
std::vector<std::size_t> partition_execution_targets(const std::vector<std::string>& ordered_paths,
                                                     const std::vector<std::string>& work_paths);

}  // namespace tovra::native::batch
