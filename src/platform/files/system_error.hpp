#pragma once

#include <string>

namespace tovra::platform::files {

// An operating-system error number, as `errno` reported it.
struct SystemError {
    int code = 0;

    // The operating system's text for the error, for example "No such file or directory".
    std::string text() const;
};

// The error of the last failed system call on this thread.
SystemError last_system_error();

}  // namespace tovra::platform::files
