#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "facts/program/program_handle.hpp"

namespace tovra::native::rules::testing {

// The program of a source that must parse (for the 3.13 grammar).
inline facts::program::ProgramHandle parsed(std::string_view source) {
    auto program = facts::program::ProgramHandle::parse(source, 3, 13);
    if (!program) {
        throw std::runtime_error("refused: " + program.error().message);
    }
    return std::move(program).value();
}

}  // namespace tovra::native::rules::testing
