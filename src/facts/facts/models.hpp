#pragma once

#include <optional>
#include <string_view>

#include "facts/syntax/types.hpp"

namespace tovra::facts::facts {

// One node of a module as `enumerate_nodes` lists it: its kind name and its span, if any.
struct LocatedNode {
    std::string_view kind;  // a static text
    std::optional<syntax::NodeSpan> span;

    friend bool operator==(const LocatedNode&, const LocatedNode&) = default;
};

}  // namespace tovra::facts::facts
