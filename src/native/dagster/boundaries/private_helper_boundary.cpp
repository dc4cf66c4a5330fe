/*
 * Guards private folders from two sides for root modules. The imports are compared with the
 * module's own dotted name to see whether it belongs to the owner of a private folder, and modules
 * with "_helpers" among their parts are also checked for public names at top level.
 */
#include "native/dagster/boundaries/private_helper_boundary.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "native/dagster/shared/module_paths.hpp"

namespace tovra::native::dagster::boundaries {
namespace {

using rules::engine::Findings;
using rules::engine::RuleCall;

// Whether the module may import the target: the target reaches no private folder, or the
// module lies in (or is) the package that owns the first private folder on the way.
bool import_allowed(std::string_view target, std::string_view module) {
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t end = target.find('.', start);
        if (end == std::string_view::npos) {
            end = target.size();
        }
        const std::string_view segment = target.substr(start, end - start);
        if (segment == "_helpers" || segment == "_classes") {
            // The owner is the target up to the dot before the private folder. For
            // `pkg.a._helpers.io` it is `pkg.a`, so `pkg.a.main` may import it, while `pkg.ab` may
            // not, having a 'b' where the dot is required. Returning here means that private
            // folders further along are not looked at.
            const std::string_view owner = target.substr(0, start == 0 ? 0 : start - 1);
            return module == owner || (module.size() > owner.size() && module.starts_with(owner) &&
                                       module[owner.size()] == '.');
        }
        // Steps over the dot; after the last segment this passes the size and ends the loop.
        start = end + 1;
    }
    return true;
}

void check_imports(const RuleCall& call, Findings& findings) {
    const std::string module = shared::module_name(call.context);
    for (const auto& row : call.program.reference_rows().imports) {
        const auto targets = shared::import_target(row);
        // An import without targets counts as allowed, and one refused target is enough to report
        // the row once.
        const bool allowed = std::all_of(targets.begin(), targets.end(), [&](const auto& target) {
            return import_allowed(target, module);
        });
        if (!allowed) {
            findings.push_back(rules::engine::location_fault(call.code, row.line, row.column));
        }
    }
}

bool public_name(std::string_view name) {
    return !name.starts_with('_');
}

void check_helper_surface(const RuleCall& call, Findings& findings) {
    for (const auto& statement : call.program.declaration_rows().statements) {
        const bool public_class = statement.class_name && public_name(*statement.class_name);
        const bool public_assignment =
            std::any_of(statement.names.begin(), statement.names.end(),
                        [](const std::string& name) { return public_name(name); });
        // One statement gives one finding, even if it assigns several public names.
        if (public_class || public_assignment) {
            findings.push_back(
                rules::engine::location_fault(call.code, statement.line, statement.column));
        }
    }
}

}  // namespace

rules::engine::RuleStatus private_helper_boundary(const RuleCall& call, Findings& findings) {
    if (call.context.scope != "root") {
        return {};
    }
    check_imports(call, findings);
    const auto& parts = call.context.module_parts;
    if (std::find(parts.begin(), parts.end(), "_helpers") != parts.end()) {
        check_helper_surface(call, findings);
    }
    return {};
}

}  // namespace tovra::native::dagster::boundaries
