#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "facts/parsing/models.hpp"
#include "facts/syntax/types.hpp"
#include "platform/result/result.hpp"

namespace tovra::facts::syntax {

// One node of a module as `enumerate_nodes` lists it: its kind name and its span, if any.
struct LocatedNode {
    std::string_view kind;  // a static text
    std::optional<NodeSpan> span;

    friend bool operator==(const LocatedNode&, const LocatedNode&) = default;
};

// Parses `source` strictly for the target version and lists every node of the module breadth
// first with its kind and span; the parse failure when it is refused.
platform::result::Result<std::vector<LocatedNode>, parsing::ParseFailure> enumerate_nodes(
    std::string_view source, std::uint8_t major, std::uint8_t minor);

}  // namespace tovra::facts::syntax
