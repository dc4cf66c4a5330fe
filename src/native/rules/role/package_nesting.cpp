/*
 * Judges where a file lies from the parts of its module path, whose last entry is the file name
 * and whose earlier entries are folders. Three rules work on the parts alone, while the other two
 * also put a question to the project through the call's context. Findings are about the file as a
 * whole and carry a text, not a position.
 */
#include "native/rules/role/package_nesting.hpp"

#include <algorithm>
#include <string>

#include "native/rules/layer/ownership.hpp"
#include "native/rules/role/path_name_sets.hpp"
#include "native/rules/role/path_questions.hpp"
#include "native/rules/role/role_findings.hpp"

namespace tovra::native::rules::role {
namespace {

// Whether any folder of the file (every part but the last) passes the test.
template <class Predicate>
bool any_directory(const std::vector<std::string>& parts, Predicate test) {
    // The emptiness test must come first, because stepping back from the end of an empty vector is
    // undefined.
    return !parts.empty() && std::any_of(parts.begin(), parts.end() - 1, test);
}

}  // namespace

engine::RuleStatus generic_owner_directories(const engine::RuleCall& call,
                                             engine::Findings& findings) {
    const auto& context = call.context;
    const auto& parts = context.module_parts;
    if (context.scope != "root" || parts.size() < 2) {
        return {};
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // The name is tested first, so the project is asked only about generic folders. For
        // `shared/billing/utils/x.py` those are indexes 0 and 2, and each one that anchors a
        // package gets its own finding.
        if (is_generic_directory(parts[i]) &&
            observed_bool(context, package_anchor_query(context, i))) {
            report(call,
                   parts[i] + "/ does not identify an owner; name the business or technical capability",
                   findings);
        }
    }
    return {};
}

engine::RuleStatus nested_direct_modules(const engine::RuleCall& call, engine::Findings& findings) {
    const auto& parts = call.context.module_parts;
    // Three parts mean at least two folders, as in `shop/cart/extra.py`. A role folder at any
    // depth exempts the file, and so does a reserved file name.
    if (call.context.scope == "tooling" || parts.size() < 3 ||
        any_directory(parts, [](const std::string& name) { return layer::is_role_folder(name); }) ||
        is_reserved_module_file(parts.back())) {
        return {};
    }
    report(call, "nested packages must move support code under _helpers/", findings);
    return {};
}

engine::RuleStatus nested_direct_subpackages(const engine::RuleCall& call,
                                             engine::Findings& findings) {
    const auto& parts = call.context.module_parts;
    // The pair test below needs two folders after the domain, hence four parts with the file name.
    // A `_helpers` or `main` folder anywhere, the domain included, lifts the rule for the file.
    if (call.context.scope == "tooling" || parts.size() < 4 ||
        any_directory(parts, [](const std::string& name) {
            return name == "_helpers" || name == "main";
        })) {
        return {};
    }
    // Folders are parts 0 to size - 2; the domain (part 0) takes part in no pair.
    for (std::size_t i = 1; i + 2 < parts.size(); ++i) {
        // For `shop/a/b/c.py` the only pair is `a` and `b`. One role folder in a pair is enough to
        // satisfy it.
        if (!layer::is_role_folder(parts[i]) && !layer::is_role_folder(parts[i + 1])) {
            report(call, "nested packages must use explicit role boundaries", findings);
            // One finding covers the file, however many pairs lack a role folder.
            break;
        }
    }
    return {};
}

engine::RuleStatus top_level_direct_modules(const engine::RuleCall& call,
                                            engine::Findings& findings) {
    const auto& parts = call.context.module_parts;
    // Exactly two parts put the file directly in its domain; deeper files are left to the nested
    // rules.
    if (call.context.scope == "tooling" || parts.size() != 2 || is_reserved_module_file(parts.back())) {
        return {};
    }
    report(call, "top-level domains must not contain ad hoc direct modules", findings);
    return {};
}

engine::RuleStatus main_entry_collisions(const engine::RuleCall& call, engine::Findings& findings) {
    const auto& context = call.context;
    // The flag is read first, so the project is not asked when entry rules are off.
    if (context.entry_rules_enabled && observed_bool(context, entry_directory_query(context))) {
        report(call, "main entry name collides with package", findings);
    }
    return {};
}

}  // namespace tovra::native::rules::role
