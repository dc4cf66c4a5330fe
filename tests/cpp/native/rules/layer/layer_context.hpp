#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "native/rules/engine/project_query.hpp"
#include "native/rules/support/printing.hpp"
#include "native/rules/support/programs.hpp"
#include "native/rules/support/shipped_evaluation.hpp"

namespace tovra::native::rules::testing {

// A file of the runtime package "app" (served by the root folder "src/app") at the module
// parts, e.g. {"billing", "service.py"}.
inline engine::NativeRuleContext layered_context(std::vector<std::string> parts,
                                                 std::string scope = "root") {
    engine::NativeRuleContext context;
    context.scope = std::move(scope);
    context.package = "app";
    context.module_parts = std::move(parts);
    context.configured_roots = {{"root", "src/app"}, {"tooling", "tools"}};
    return context;
}

// Answers the question "true".
inline void answer_true(engine::NativeRuleContext& context, std::string operation,
                        std::string path, std::string argument = "") {
    context.observations[engine::NativeProjectQuery{std::move(operation), std::move(path),
                                                    std::move(argument)}
                             .key()] = {"true"};
}

// The findings of the codes over the source in the context and plane; a rule error fails.
inline engine::Findings findings_with_plane(std::string_view source, std::vector<std::string> codes,
                                    const engine::NativeRuleContext& context,
                                    const engine::NativeProjectPlane& plane = {}) {
    auto result = testing::evaluate_request(parsed(source), codes, context, plane);
    if (!result) {
        throw std::runtime_error("rule error: " + result.error());
    }
    return std::move(result).value();
}

}  // namespace tovra::native::rules::testing
