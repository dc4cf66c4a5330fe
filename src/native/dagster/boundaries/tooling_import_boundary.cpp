/*
 * Compares the targets of each import in a root-scope module with the configured tooling packages,
 * and reports an import at most once, at its own position, however many of its targets match.
 */
#include "native/dagster/boundaries/tooling_import_boundary.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "native/dagster/shared/module_paths.hpp"

namespace tovra::native::dagster::boundaries {
namespace {

// Matches whole dotted segments: for the package "a.b", both "a.b" and "a.b.c" match, while "a.bc"
// does not. The size test comes first so that the index stays inside the target.
bool within(std::string_view target, std::string_view package) {
    return target.starts_with(package) &&
           (target.size() == package.size() || target[package.size()] == '.');
}

}  // namespace

rules::engine::RuleStatus tooling_import_boundary(const rules::engine::RuleCall& call,
                                                  rules::engine::Findings& findings) {
    if (call.context.scope != "root") {
        return {};
    }
    const auto& tooling = call.context.tooling_packages;
    for (const auto& row : call.program.reference_rows().imports) {
        const auto targets = shared::import_target(row);
        const bool reaches_tooling =
            std::any_of(targets.begin(), targets.end(), [&](const std::string& target) {
                return std::any_of(tooling.begin(), tooling.end(), [&](const std::string& package) {
                    return within(target, package);
                });
            });
        if (reaches_tooling) {
            findings.push_back(rules::engine::location_fault(call.code, row.line, row.column));
        }
    }
    return {};
}

}  // namespace tovra::native::dagster::boundaries
