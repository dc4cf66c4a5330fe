/*
 * Reports the custom rules whose declared test cases fall short of a configured minimum. It
 * fetches one set of observed answers, looks up each rule's answer by id, parses the count and
 * compares it. A rule without an answer counts as having zero cases. With no minimum, a minimum of
 * zero or no custom rules, it returns before asking for the observation.
 */
#include "native/rules/role/custom_rule_coverage.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "native/rules/role/path_questions.hpp"

namespace tovra::native::rules::role {
namespace {

// One rule's answer: its id, its declared case count and whether the count is only known when
// the tests run, separated by NUL.
struct Coverage {
    // These defaults also stand for a rule that has no answer: zero cases, not dynamic.
    std::uint32_t count = 0;
    bool dynamic = false;
};

// The result has at least one field, even for an empty answer, which is why coverage_of may read
// front() unchecked.
std::vector<std::string_view> fields_of(std::string_view answer) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t nul = answer.find('\0');
        fields.push_back(answer.substr(0, nul));
        if (nul == std::string_view::npos) {
            return fields;
        }
        answer.remove_prefix(nul + 1);
    }
}

Coverage coverage_of(std::span<const std::string> answers, std::string_view rule_id) {
    // The first answer with the rule's id wins; later ones with the same id are ignored.
    for (const std::string& answer : answers) {
        const auto fields = fields_of(answer);
        if (fields.front() != rule_id) {
            continue;
        }
        Coverage coverage;
        // Absent fields fall back to zero and false. The fields "R1", "+3" and "true" give a count
        // of 3 that is dynamic.
        coverage.count = fields.size() > 1 ? declared_case_count(fields[1]) : 0;
        coverage.dynamic = fields.size() > 2 && fields[2] == "true";
        return coverage;
    }
    return {};
}

std::string shortfall_message(std::string_view rule_id, const Coverage& coverage,
                              std::uint32_t minimum) {
    if (coverage.dynamic) {
        return "custom rule " + std::string(rule_id) +
               " has associated tests with dynamically determined case counts; the configured "
               "minimum of " +
               std::to_string(minimum) + " cannot be statically proven";
    }
    return "custom rule " + std::string(rule_id) + " has " + std::to_string(coverage.count) +
           " statically declared test cases; at least " + std::to_string(minimum) +
           " is required";
}

}  // namespace

std::uint32_t declared_case_count(std::string_view text) noexcept {
    // std::from_chars takes no leading plus, so one is removed here: "+12" reads as 12, while
    // "++12" fails the digit test below and gives 0.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return 0;
    }
    std::uint32_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // The whole text must be digits that fit 32 bits, so "12a" and "4294967296" both give 0
    // instead of a partial or wrapped count.
    if (error != std::errc() || end != text.data() + text.size()) {
        return 0;
    }
    return count;
}

engine::RuleStatus custom_rule_coverage(const engine::RuleCall& call, engine::Findings& findings) {
    const auto& context = call.context;
    const auto minimum = context.thresholds.find("min_custom_rule_test_cases");
    if (minimum == context.thresholds.end() || minimum->second == 0 ||
        context.custom_rules.empty()) {
        return {};
    }
    const auto answers = context.observation(custom_rule_coverage_query());
    for (const auto& rule : context.custom_rules) {
        const Coverage coverage = coverage_of(answers, rule.rule_id);
        // The dynamic flag plays no part in this test: a dynamic rule whose count reaches the
        // minimum passes, and the flag only changes the wording of a shortfall.
        if (coverage.count >= minimum->second) {
            continue;
        }
        findings.push_back(engine::NativeFaultRow{
            std::string(call.code), shortfall_message(rule.rule_id, coverage, minimum->second),
            std::nullopt, rule.path, rule.line, rule.column});
    }
    return {};
}

}  // namespace tovra::native::rules::role
