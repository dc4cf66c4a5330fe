#pragma once

#include <cstdint>
#include <string>

namespace tovra::platform::python_syntax {

// The first lexical error of a source: the byte range [start, end) it concerns and its message.
struct LexicalError {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::string message;
};

}  // namespace tovra::platform::python_syntax
