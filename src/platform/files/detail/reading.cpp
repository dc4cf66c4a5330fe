#include "platform/files/detail/reading.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tovra::platform::files::detail {

std::optional<SystemError> read_in_pieces(int fd, off_t size,
                                          const std::function<void(std::string_view)>& consume) {
    char buffer[1 << 16];
    off_t total = 0;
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
        total += count;
        if (static_cast<std::size_t>(count) < sizeof buffer && total == size) {
            return std::nullopt;
        }
    }
}

result::Result<std::string, SystemError> read_to_end(int fd, off_t size) {
    // Read straight into the text: room for the size fstat reported and one byte more, so that a
    // file that has grown meanwhile shows it, growing the room as long as it keeps growing.
    std::string content(size > 0 ? static_cast<std::size_t>(size) + 1 : std::size_t{4096}, '\0');
    std::size_t total = 0;
    for (;;) {
        if (total == content.size()) {
            content.resize(content.size() * 2);
        }
        const ssize_t count = ::read(fd, content.data() + total, content.size() - total);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return result::failure(last_system_error());
        }
        const bool short_read = total + static_cast<std::size_t>(count) < content.size();
        total += static_cast<std::size_t>(count);
        if (count == 0 || (short_read && static_cast<off_t>(total) == size)) {
            content.resize(total);
            return content;
        }
    }
}

}  // namespace tovra::platform::files::detail
