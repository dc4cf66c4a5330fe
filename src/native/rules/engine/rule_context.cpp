/*
 * Lookups into a rule's context: absent entries give an empty result instead of an error.
 */
#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::rules::engine {

std::optional<std::string_view> NativeRuleContext::option(std::string_view code,
                                                          std::string_view name) const {
    const auto rule = options.find(code);
    if (rule == options.end()) {
        return std::nullopt;
    }
    const auto value = rule->second.find(name);
    if (value == rule->second.end()) {
        return std::nullopt;
    }
    // The view borrows the context's string and is valid only while that entry lives.
    return std::string_view(value->second);
}

std::span<const std::string> NativeRuleContext::observation(
    const NativeProjectQuery& query) const {
    const auto answer = observations.find(query.key());
    if (answer == observations.end()) {
        // An empty span also stands for a question answered with an empty list, so callers cannot
        // tell the two apart.
        return {};
    }
    return answer->second;
}

bool is_true_answer(std::span<const std::string> answers) noexcept {
    return answers.size() == 1 && answers.front() == "true";
}

}  // namespace tovra::native::rules::engine
