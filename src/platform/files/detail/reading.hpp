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

// Reads an open descriptor to its end, handing each piece read to `consume` (the view lives for
// the call only); the error that stopped the reading early, if any.
std::optional<SystemError> read_in_pieces(int fd,
                                          const std::function<void(std::string_view)>& consume);

// Reads an open descriptor to its end. `size_hint` (the size fstat reported) only reserves
// memory: the file may grow or shrink while it is read.
result::Result<std::string, SystemError> read_to_end(int fd, off_t size_hint);

}  // namespace tovra::platform::files::detail
