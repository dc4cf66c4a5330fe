#pragma once

#include <string>

#include "platform/result/result.hpp"

namespace tovra::memory::engine {

// Whether the memory side's two outside capabilities work for the repository that holds
// `repository_root`: an in-memory SQLite database, and the Git repository reader (discovery and
// the ignore rules of its configuration). Gives the SQLite library's version text, or the
// message of the first failure.
platform::result::Result<std::string, std::string> probe_dependencies(
    const std::string& repository_root);

}  // namespace tovra::memory::engine
