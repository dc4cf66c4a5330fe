#pragma once

#include "native/rules/engine/rule_context.hpp"

// Where the evaluated file stands, as its context names it.
namespace tovra::native::rules::role {

// The file is a package initialiser: its last module part is "__init__.py".
inline bool is_package_initialiser(const engine::NativeRuleContext& context) {
    return !context.module_parts.empty() && context.module_parts.back() == "__init__.py";
}

// The file is a direct script: a module other than "__init__.py" straight in the tooling root.
inline bool is_direct_script(const engine::NativeRuleContext& context) {
    return context.scope == "tooling" && context.module_parts.size() == 1 &&
           context.module_parts.front().ends_with(".py") && !is_package_initialiser(context);
}

}  // namespace tovra::native::rules::role
