#include "platform/files/system_error.hpp"

#include <cerrno>
#include <cstring>

namespace tovra::platform::files {
namespace {

// GNU strerror_r returns the text, which may or may not live in the buffer.
[[maybe_unused]] const char* message_of(const char* text, const char*) {
    return text;
}
// XSI strerror_r returns a status and always writes the buffer.
[[maybe_unused]] const char* message_of(int status, const char* buffer) {
    return status == 0 ? buffer : "Unknown error";
}

}  // namespace

std::string SystemError::text() const {
    char buffer[256] = {};
    return message_of(::strerror_r(code, buffer, sizeof buffer), buffer);
}

SystemError last_system_error() {
    return SystemError{errno};
}

}  // namespace tovra::platform::files
