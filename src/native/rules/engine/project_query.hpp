#pragma once

#include <string>

namespace tovra::native::rules::engine {

// One file-system question that the front end answers before evaluation.
struct NativeProjectQuery {
    std::string operation;
    std::string path;      // "/"-separated
    std::string argument;  // empty when the operation takes none

    // operation, NUL, path, NUL, argument: the text under which the answer comes back. Nothing
    // is escaped, so the key holds both NULs even when path or argument is empty.
    std::string key() const;

    friend bool operator==(const NativeProjectQuery&, const NativeProjectQuery&) = default;
};

}  // namespace tovra::native::rules::engine
