#pragma once

#include <optional>
#include <string>

namespace tovra::facts::snapshot::detail {

// The SHA-256 fingerprint (64 lowercase hexadecimal digits) of the bytes of the regular file at
// `path` (links followed), read in pieces so that any size fits in constant memory; nothing when
// it cannot be read or is not a regular file (a FIFO or device is never waited on).
std::optional<std::string> file_fingerprint(const std::string& path);

}  // namespace tovra::facts::snapshot::detail
