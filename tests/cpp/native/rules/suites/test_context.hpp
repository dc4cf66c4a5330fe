#pragma once

#include <string>
#include <vector>

#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::rules::testing {

// A file of the test scope "unit" below the tests root "tests", at the module parts (the scope
// folder first, the file name last), with a runtime root "src/app" and a tooling root "tools".
inline engine::NativeRuleContext test_context(std::vector<std::string> parts) {
    engine::NativeRuleContext context;
    context.scope = "test";
    context.path = "tests";
    for (const auto& part : parts) {
        context.path += "/" + part;
    }
    context.module_parts = std::move(parts);
    context.test_scopes = {"unit", "integration"};
    context.configured_roots = {{"root", "src/app"}, {"tooling", "tools"}};
    return context;
}

}  // namespace tovra::native::rules::testing
