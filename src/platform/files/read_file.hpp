#pragma once

#include <optional>
#include <string>

namespace tovra::platform::files {

enum class Links {
    follow,       // a symbolic link is read through
    refuse,       // a symbolic link as the last component is not opened
};

// The whole content of the regular file at `path`, or nothing when it cannot be read: missing,
// not permitted, a directory, or anything else that is not a regular file (a FIFO or device is
// never waited on). The file is opened without blocking and is not inherited by child processes.
std::optional<std::string> read_regular_file(const std::string& path, Links links = Links::follow);

}  // namespace tovra::platform::files
