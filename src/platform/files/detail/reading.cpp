#include "platform/files/detail/reading.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tovra::platform::files::detail {

result::Result<std::string, SystemError> read_to_end(int fd, off_t size_hint) {
    std::string content;
    if (size_hint > 0) {
        content.reserve(static_cast<std::size_t>(size_hint));
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) {
            return content;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return result::failure(last_system_error());
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace tovra::platform::files::detail
