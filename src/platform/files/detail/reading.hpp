#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/system_error.hpp"
#include "platform/result/result.hpp"

namespace tovra::platform::files::detail {

// Flags of every open for reading: never blocks on a FIFO or device, never becomes the
// controlling terminal, never leaks into child processes.
inline constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Reads an open regular file to its end, handing each piece read to `consume` (the view lives
// for the call only); the error that stopped the reading early, if any. `size` is the size fstat
// reported: a read that comes back short exactly there has met the end, which saves asking again
// (a file that has grown or shrunk meanwhile is read to its real end).
std::optional<SystemError> read_in_pieces(int fd, off_t size,
                                          const std::function<void(std::string_view)>& consume);

// Reads an open regular file to its end. `size` (the size fstat reported) reserves memory and
// ends the reading as in read_in_pieces.
result::Result<std::string, SystemError> read_to_end(int fd, off_t size);

}  // namespace tovra::platform::files::detail
