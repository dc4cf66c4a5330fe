#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "facts/facts/models.hpp"
#include "facts/parsing/models.hpp"
#include "platform/result/result.hpp"

namespace tovra::facts::facts::main {

// Parses `source` strictly for the target version and lists every node of the module breadth
// first with its kind and span; the parse failure when it is refused.
platform::result::Result<std::vector<LocatedNode>, parsing::ParseFailure> enumerate_nodes(
    std::string_view source, std::uint8_t major, std::uint8_t minor);

}  // namespace tovra::facts::facts::main
