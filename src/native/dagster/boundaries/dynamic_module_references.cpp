/*
 * Finds run-time module references in two passes over a root module. The first reports dynamic
 * import calls and remembers their lines; the second scans quoted texts and skips those on a
 * remembered line, so the passes cannot be swapped. Results gather in a local list that is sorted,
 * freed of duplicates and then appended.
 */
#include "native/dagster/boundaries/dynamic_module_references.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "native/dagster/boundaries/detail/module_literals.hpp"

namespace tovra::native::dagster::boundaries {
namespace {

using rules::engine::Findings;
using rules::engine::NativeFaultRow;
using rules::engine::NativeRuleContext;

// A call without a callee name is not a match, and names are compared whole.
bool is_dynamic_import(const std::optional<std::string_view>& callee) {
    return callee && (*callee == "__import__" || *callee == "import_module");
}

bool names_project_module(std::string_view text, const NativeRuleContext& context) {
    if (detail::valid_project_module_literal(text, context.package) ||
        detail::valid_project_module_literal(text, "tests")) {
        return true;
    }
    // Tooling packages are tried only after the project package and "tests" have failed.
    return std::any_of(context.tooling_packages.begin(), context.tooling_packages.end(),
                       [text](const std::string& tooling) {
                           return detail::valid_project_module_literal(text, tooling);
                       });
}

}  // namespace

rules::engine::RuleStatus no_dynamic_module_references(const rules::engine::RuleCall& call,
                                                       Findings& findings) {
    if (call.context.scope != "root") {
        return {};
    }
    Findings found;
    std::unordered_set<std::uint32_t> call_lines;
    for (const auto& row : call.program.named_call_rows()) {
        if (is_dynamic_import(row.callee_name)) {
            found.push_back(rules::engine::location_fault(call.code, row.line, row.column));
            call_lines.insert(row.line);
        }
    }
    // Positions are worked out only for the few texts that name a project module.
    const std::string_view source = call.program.source();
    detail::LinePositions lines(source);
    detail::for_each_quoted_text(source, [&](std::string_view text, std::size_t open) {
        if (!names_project_module(text, call.context)) {
            return;
        }
        lines.advance_to(open);
        // Only the line recorded for the call is exempt. If the module name of a call spread over
        // several lines stands on another line, it is reported as well.
        if (!call_lines.contains(lines.line())) {
            found.push_back(rules::engine::location_fault(call.code, lines.line(), lines.column()));
        }
    });
    const auto position = [](const NativeFaultRow& finding) {
        return std::pair(finding.line, finding.column);
    };
    // Sorting brings equal positions together, which std::unique needs, as it removes adjacent
    // repeats only.
    std::stable_sort(found.begin(), found.end(),
                     [&](const NativeFaultRow& left, const NativeFaultRow& right) {
                         return position(left) < position(right);
                     });
    const auto same_position = [&](const NativeFaultRow& left, const NativeFaultRow& right) {
        return position(left) == position(right);
    };
    found.erase(std::unique(found.begin(), found.end(), same_position), found.end());
    // Appending at the end leaves the findings that were already in the caller's list in their
    // place and order.
    findings.insert(findings.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
    return {};
}

}  // namespace tovra::native::dagster::boundaries
