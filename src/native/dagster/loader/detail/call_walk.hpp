#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "facts/families/rule_call/models.hpp"
#include "native/dagster/loader/detail/approved_boundaries.hpp"
#include "native/rules/engine/findings.hpp"
#include "native/rules/engine/project_plane.hpp"

namespace tovra::native::dagster::loader::detail {

// What stays the same during one walk.
struct WalkContext {
    std::string_view code;
    std::string_view package;  // only calls into modules whose name begins with it are followed
    const ApprovedBoundaries& approved;
    const rules::engine::NativeProjectPlane& plane;
};

// The state of one walk: the findings in the order found, and the module.function targets
// already entered (or marked beforehand so that they are never entered).
struct DiscoveryState {
    rules::engine::Findings faults;
    std::unordered_set<std::string> visited;
};

// Follows the calls, which stand in the module, through the functions of the project: a call
// that reaches an outside system is a finding at the call with the path of the module that holds
// it; a call of a function of a project module below the package enters that function (once per
// walk, unless approved), whose calls are followed in turn. Runs in a loop over a work list, so
// call chains of any length cost no stack; the findings come in no particular order.
void walk_calls(const WalkContext& context, const rules::engine::NativeProjectModule& module,
                std::span<const facts::families::rule_call::RuleNamedCallRow* const> calls,
                DiscoveryState& state);

}  // namespace tovra::native::dagster::loader::detail
