#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files/models.hpp"
#include "platform/files/read_file.hpp"

namespace tovra::platform::files {

// The entries of the directory at `path` in the order the operating system lists them, without
// "." and "..", or nothing when it cannot be listed (missing, not a directory, not permitted).
// The directory is read whole and closed before returning, so a walk holds one handle at a time.
// An entry whose type cannot be read (it vanished meanwhile) is left out. With Links::refuse, a
// symbolic link as the last component of `path` is not listed through.
std::optional<std::vector<DirectoryEntry>> list_directory(const std::string& path,
                                                          Links links = Links::follow);

// `directory` and `name` joined by one "/" (none added when `directory` is empty or already ends
// with one).
std::string join_path(std::string_view directory, std::string_view name);

}  // namespace tovra::platform::files
