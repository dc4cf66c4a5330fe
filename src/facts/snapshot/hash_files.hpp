#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovra::facts::snapshot {

// The SHA-256 fingerprint (64 lowercase hexadecimal digits) of each file's bytes, in input
// order, computed on the worker pool; absent for a path that is not a readable regular file
// (missing, a directory, a FIFO or device: never waited on). Links are followed.
std::vector<std::optional<std::string>> hash_files(const std::vector<std::string>& paths);

}  // namespace tovra::facts::snapshot
