/*
 * Holds the rules that can judge an import statement from its own row and the file's context,
 * without resolving targets or querying the project. Each rule first drops files it does not apply
 * to, then passes a predicate to one shared loop that adds the findings. A statement gives at most
 * one finding per rule, however many of its names match. Relative imports are left out of the
 * package rules by their level.
 */
#include "native/rules/layer/import_statements.hpp"

#include <algorithm>

#include "facts/families/reference/models.hpp"

namespace tovra::native::rules::layer {
namespace {

using facts::families::reference::ImportRow;

// One position finding per import statement that the predicate picks, in import order.
template <class Predicate>
void report_imports(const engine::RuleCall& call, engine::Findings& findings,
                    Predicate picks) {
    for (const ImportRow& row : call.program.reference_rows().imports) {
        if (picks(row)) {
            findings.push_back(engine::location_fault(call.code, row.line, row.column));
        }
    }
}

// Tests the imported name, not the name it is bound to, so `import tools as t` is still seen as
// tools. False for a row without aliases.
bool any_alias(const ImportRow& row, auto matches) {
    return std::any_of(row.aliases.begin(), row.aliases.end(),
                       [&](const auto& alias) { return matches(alias.name); });
}

std::string_view first_component(std::string_view name) {
    // Without a dot, find gives npos and substr returns the whole name.
    return name.substr(0, name.find('.'));
}

bool exempt_from_own_package_rule(const engine::NativeRuleContext& context) {
    const auto& parts = context.module_parts;
    // Exactly one part means the package's top "__init__.py"; a nested one such as
    // billing/__init__.py is not exempt here.
    if (parts.size() == 1 && parts.front() == "__init__.py") {
        return true;
    }
    return parts.size() >= 2 && parts[0] == "rules" && parts[1] == "exemplars";
}

}  // namespace

engine::RuleStatus relative_imports(const engine::RuleCall& call, engine::Findings& findings) {
    // The level is the number of leading dots, so `from .a import b` has level 1 and an absolute
    // import level 0.
    report_imports(call, findings, [](const ImportRow& row) { return row.is_from && row.level > 0; });
    return {};
}

engine::RuleStatus star_imports(const engine::RuleCall& call, engine::Findings& findings) {
    report_imports(call, findings, [](const ImportRow& row) {
        return row.is_from && any_alias(row, [](std::string_view name) { return name == "*"; });
    });
    return {};
}

engine::RuleStatus own_package_imports(const engine::RuleCall& call, engine::Findings& findings) {
    const auto& context = call.context;
    if (context.scope != "root" || exempt_from_own_package_rule(context)) {
        return {};
    }
    const std::string_view package = context.package;
    report_imports(call, findings, [&](const ImportRow& row) {
        // With the package pkg, `from pkg import x` is reported and `from pkg.a import x` is not.
        // The level test matters because `from .pkg import x` has the same module parts but names
        // a submodule.
        if (row.is_from) {
            return row.level == 0 && row.module_parts.size() == 1 &&
                   row.module_parts.front() == package;
        }
        // Compares the full dotted name, so `import pkg` is reported and `import pkg.a` passes.
        return any_alias(row, [&](std::string_view name) { return name == package; });
    });
    return {};
}

engine::RuleStatus tooling_imports(const engine::RuleCall& call, engine::Findings& findings) {
    const auto& context = call.context;
    if (context.scope != "root") {
        return {};
    }
    const auto is_tooling = [&](std::string_view name) {
        return std::find(context.tooling_packages.begin(), context.tooling_packages.end(), name) !=
               context.tooling_packages.end();
    };
    report_imports(call, findings, [&](const ImportRow& row) {
        // Unlike the own-package rule, any depth below the package counts: with tools as a tooling
        // package, both `from tools.lint import x` and `import tools.lint` are reported.
        if (row.is_from) {
            return row.level == 0 && !row.module_parts.empty() &&
                   is_tooling(row.module_parts.front());
        }
        // A plain import keeps its dotted name in one string, so the first component has to be cut
        // out before the lookup.
        return any_alias(row, [&](std::string_view name) { return is_tooling(first_component(name)); });
    });
    return {};
}

}  // namespace tovra::native::rules::layer
