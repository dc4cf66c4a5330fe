#pragma once

// Test-only: the request format of the oracle tools, a decimal byte count on a line of its own
// followed by that many bytes of source.

#include <cstddef>
#include <iostream>
#include <string>

namespace tovra::oracle_tools {

// Reads the next request from standard input into `source`; false at the end of the input.
inline bool read_source_request(std::string& source) {
    std::string header;
    if (!std::getline(std::cin, header)) {
        return false;
    }
    const std::size_t length = std::stoul(header);
    source.resize(length);
    std::cin.read(source.data(), static_cast<std::streamsize>(length));
    return static_cast<std::size_t>(std::cin.gcount()) == length;
}

}  // namespace tovra::oracle_tools
