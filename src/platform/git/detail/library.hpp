#pragma once

#include <string>

namespace tovra::platform::git::detail {

// Sets up the Git library once per process, whichever thread asks first; it stays set up until
// the process ends.
void ensure_library();

// The text of the last error the Git library reported on this thread.
std::string last_error_text();

}  // namespace tovra::platform::git::detail
