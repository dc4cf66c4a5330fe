#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "native/rules/engine/findings.hpp"
#include "native/rules/engine/project_query.hpp"
#include "native/rules/engine/rule_context.hpp"

// The findings the test rules build, and how they read a truth-valued answer.
namespace tovra::native::rules::suites {

// A finding about the test file as a whole: no position, an optional text, never a remediation
// or a path.
inline engine::NativeFaultRow path_fault(std::string_view code,
                                         std::optional<std::string> message = std::nullopt) {
    return engine::NativeFaultRow{std::string(code), std::move(message), std::nullopt,
                                  std::nullopt, 0, 0};
}

// The answer to ("is_file" or "exists", path, no argument): true only for the single answer
// "true", so an unanswered question reads false.
inline bool observed_bool(const engine::NativeRuleContext& context, std::string_view operation,
                          std::string path) {
    return engine::is_true_answer(
        context.observation(engine::NativeProjectQuery{std::string(operation), std::move(path), ""}));
}

}  // namespace tovra::native::rules::suites
