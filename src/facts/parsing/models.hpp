#pragma once

#include <cstdint>
#include <string>

namespace tovra::facts::parsing {

// Why a source was refused: the message of its earliest error and where that error starts
// (1-based line, 0-based byte column).
struct ParseFailure {
    std::string message;
    std::uint32_t line = 1;
    std::uint32_t column = 0;

    friend bool operator==(const ParseFailure&, const ParseFailure&) = default;
};

}  // namespace tovra::facts::parsing
