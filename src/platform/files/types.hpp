#pragma once

#include <cstdint>

namespace tovra::platform::files {

// What a directory entry is, read without following a symbolic link.
enum class EntryType {
    directory,
    regular,
    symlink,
    other,  // FIFO, socket, device
};

// Why a regular file could not be read.
enum class ReadFailureKind : std::uint8_t {
    system,       // the operating system refused: see the error number
    symlink,      // the name is a symbolic link, which is never read through
    not_regular,  // a directory, FIFO, device or socket
};

}  // namespace tovra::platform::files
