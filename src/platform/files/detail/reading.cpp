#include "platform/files/detail/reading.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tovra::platform::files::detail {

std::optional<SystemError> read_in_pieces(int fd,
                                          const std::function<void(std::string_view)>& consume) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) {
            return std::nullopt;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_system_error();
        }
        consume(std::string_view(buffer, static_cast<std::size_t>(count)));
    }
}

result::Result<std::string, SystemError> read_to_end(int fd, off_t size_hint) {
    std::string content;
    if (size_hint > 0) {
        content.reserve(static_cast<std::size_t>(size_hint));
    }
    if (auto error = read_in_pieces(fd, [&](std::string_view piece) { content.append(piece); })) {
        return result::failure(*error);
    }
    return content;
}

}  // namespace tovra::platform::files::detail
