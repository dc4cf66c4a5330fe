#pragma once

namespace tovra::platform::files {

// What a directory entry is, read without following a symbolic link.
enum class EntryType {
    directory,
    regular,
    symlink,
    other,  // FIFO, socket, device
};

}  // namespace tovra::platform::files
