/*
 * Builds a rule context from a role, module path parts and a scope, so that a role test states
 * just the values it varies. The context's other fields keep their defaults, and a call that gives
 * a role alone describes pkg/mod.py in scope "root".
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::rules::testing {

// A context with the fields the role rules read.
inline engine::NativeRuleContext role_context(std::optional<std::string> role,
                                              std::vector<std::string> parts = {"pkg", "mod.py"},
                                              std::string scope = "root") {
    engine::NativeRuleContext context;
    context.scope = std::move(scope);
    context.role = std::move(role);
    context.module_parts = std::move(parts);
    return context;
}

}  // namespace tovra::native::rules::testing
