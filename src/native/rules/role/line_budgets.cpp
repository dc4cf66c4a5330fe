/*
 * Compares a file's line count with a configured budget. Both rules go through over_budget, which
 * returns the numbers for the message only when there is something to report.
 */
#include "native/rules/role/line_budgets.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "native/rules/role/module_file.hpp"
#include "native/rules/role/role_findings.hpp"

namespace tovra::native::rules::role {
namespace {

// The file's line count, when the budget under the key is set and the count passes it; both.
struct Excess {
    std::uint32_t lines;
    std::uint32_t limit;
};

std::optional<Excess> over_budget(const engine::RuleCall& call, std::string_view key) {
    const auto found = call.context.thresholds.find(key);
    if (found == call.context.thresholds.end()) {
        return std::nullopt;
    }
    // The count is capped before it is narrowed; otherwise 4294967296 lines would wrap to 0 and
    // pass every budget.
    const auto lines = static_cast<std::uint32_t>(std::min<std::size_t>(
        call.program.source_line_count(), std::numeric_limits<std::uint32_t>::max()));
    if (lines <= found->second) {
        return std::nullopt;
    }
    return Excess{lines, found->second};
}

}  // namespace

engine::RuleStatus source_file_lines(const engine::RuleCall& call, engine::Findings& findings) {
    if (const auto excess = over_budget(call, "max_file_lines")) {
        findings.push_back(
            file_fault(call.code, "source file has " + std::to_string(excess->lines) + " lines"));
    }
    return {};
}

engine::RuleStatus direct_script_lines(const engine::RuleCall& call, engine::Findings& findings) {
    // Only the script budget is restricted this way, so a long direct script can exceed both
    // budgets and get a finding from each rule.
    if (!is_direct_script(call.context)) {
        return {};
    }
    if (const auto excess = over_budget(call, "max_script_entrypoint_lines")) {
        findings.push_back(
            file_fault(call.code, "direct script has " + std::to_string(excess->lines) +
                                      " lines (limit: " + std::to_string(excess->limit) + ")"));
    }
    return {};
}

}  // namespace tovra::native::rules::role
