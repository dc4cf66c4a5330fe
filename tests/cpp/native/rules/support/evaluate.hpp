#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "native/rules/support/printing.hpp"
#include "native/rules/support/programs.hpp"
#include "native/rules/support/shipped_evaluation.hpp"

namespace tovra::native::rules::testing {

// The findings of the codes over the source in the context, or the rule error.
inline catalogue::CoreRulesResult evaluate(std::string_view source, std::vector<std::string> codes,
                                        const engine::NativeRuleContext& context) {
    return testing::evaluate_request(parsed(source), codes, context,
                                       engine::NativeProjectPlane{});
}

// The findings of the codes over the source in the context; a rule error fails the test.
inline engine::Findings findings_in(std::string_view source, std::vector<std::string> codes,
                                    const engine::NativeRuleContext& context) {
    auto result = evaluate(source, std::move(codes), context);
    if (!result) {
        throw std::runtime_error("rule error: " + result.error());
    }
    return std::move(result).value();
}

// The findings of the codes over the source, in a context with only the scope set; a rule error
// fails the test.
inline engine::Findings findings_of(std::string_view source, std::vector<std::string> codes,
                                    std::string scope = "root") {
    engine::NativeRuleContext context;
    context.scope = std::move(scope);
    return findings_in(source, std::move(codes), context);
}

}  // namespace tovra::native::rules::testing
