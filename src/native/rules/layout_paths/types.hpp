#pragma once

#include <cstdint>

namespace tovra::native::rules::layout_paths {

// What a path names for the layout rules, a link inside the project followed to its target.
enum class PathKind : std::uint8_t {
    missing,    // nothing there, unreadable metadata, or a link that leaves the project
    file,       // a regular file
    directory,  // a directory
    other,      // a FIFO, socket or device
};

}  // namespace tovra::native::rules::layout_paths
