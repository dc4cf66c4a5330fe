#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovra::platform::files {

enum class Links {
    follow,  // a symbolic link is read through
    refuse,  // a symbolic link as the last component is not opened
};

// The whole content of the regular file at `path`, or nothing when it cannot be read: missing,
// not permitted, a directory, or anything else that is not a regular file (a FIFO or device is
// never waited on). The file is opened without blocking and is not inherited by child processes.
std::optional<std::string> read_regular_file(const std::string& path, Links links = Links::follow);

// The same reading, handed to `consume` piece by piece (each view lives for its call only), so
// that a file of any size is read in constant memory. False when the file cannot be read; the
// pieces consumed before a read error are then to be discarded.
bool read_regular_file_in_pieces(const std::string& path, Links links,
                                 const std::function<void(std::string_view)>& consume);

}  // namespace tovra::platform::files
