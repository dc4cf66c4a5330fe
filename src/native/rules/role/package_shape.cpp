/*
 * Checks package initialisers and modules as wholes, using summary facts that the program has
 * already gathered. Three rules test one such fact and add at most one finding without a position.
 * The rule for the root initialiser instead walks the statements and can report several, each at
 * its own place.
 */
#include "native/rules/role/package_shape.hpp"

#include "native/rules/role/module_file.hpp"
#include "native/rules/role/role_findings.hpp"

namespace tovra::native::rules::role {
namespace {

using engine::Findings;
using engine::RuleCall;
using engine::RuleStatus;

}  // namespace

RuleStatus nested_initialiser_content(const RuleCall& call, Findings& findings) {
    // A single part is the scope root's own initialiser, which public_surface judges, so the two
    // rules never meet on one file.
    if (is_package_initialiser(call.context) && call.context.module_parts.size() >= 2 &&
        !call.program.declaration_rows().is_empty_or_docstring_only) {
        findings.push_back(file_fault(call.code, "nested __init__.py must be empty"));
    }
    return {};
}

RuleStatus reexport_shims(const RuleCall& call, Findings& findings) {
    if (!is_package_initialiser(call.context) && call.context.role != "exceptions" &&
        call.program.declaration_rows().is_pure_reexport) {
        findings.push_back(file_fault(call.code, "internal modules must not be re-export shims"));
    }
    return {};
}

RuleStatus public_surface(const RuleCall& call, Findings& findings) {
    const auto& parts = call.context.module_parts;
    if (parts.size() != 1 || parts.front() != "__init__.py") {
        return {};
    }
    // Set after a statement has been judged, so the first `__all__` passes and each later one is
    // reported with the text. With `__all__`, `x = 1`, `__all__`, the second statement gets a bare
    // position and the third a text.
    bool exported = false;
    for (const auto& statement : call.program.declaration_rows().statements) {
        if (statement.is_string_expression || statement.is_import) {
            continue;
        }
        if (!statement.assigns_all) {
            findings.push_back(engine::location_fault(call.code, statement.line, statement.column));
        } else if (exported) {
            findings.push_back(location_fault(call.code, statement.line, statement.column,
                                              "public surface may define __all__ once"));
        }
        exported = exported || statement.assigns_all;
    }
    return {};
}

RuleStatus one_class_per_module(const RuleCall& call, Findings& findings) {
    if (call.context.role == "classes" && !is_package_initialiser(call.context) &&
        call.program.declaration_rows().top_level_class_count != 1) {
        findings.push_back(file_fault(call.code, "classes modules must define one class"));
    }
    return {};
}

}  // namespace tovra::native::rules::role
