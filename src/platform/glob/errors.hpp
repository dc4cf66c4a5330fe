#pragma once

#include <string>

namespace tovra::platform::glob {

// Why a pattern is not a valid glob: "invalid glob '<pattern>': <reason>".
struct GlobError {
    std::string message;
};

}  // namespace tovra::platform::glob
