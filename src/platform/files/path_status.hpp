#pragma once

#include <optional>
#include <string>

#include "platform/files/models.hpp"
#include "platform/files/read_file.hpp"
#include "platform/files/system_error.hpp"
#include "platform/result/result.hpp"

namespace tovra::platform::files {

// The canonical absolute form of `path`: every symbolic link resolved, "." and ".." removed.
// Nothing when that fails (a missing component, a dangling link, no permission).
std::optional<std::string> canonical_path(const std::string& path);

// The status of what `path` names: with Links::follow the file a symbolic link points to, with
// Links::refuse the link itself.
result::Result<FileStatus, SystemError> path_status(const std::string& path, Links links);

}  // namespace tovra::platform::files
