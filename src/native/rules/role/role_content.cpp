/*
 * Checks that a module with a given role holds only the statements this role permits. The public
 * rules are thin: each passes its role text, a predicate and an optional message to one shared
 * walk, which does the comparing and reporting. The predicates read flags already set on each
 * statement row, so permitting another kind of statement means changing one predicate.
 */
#include "native/rules/role/role_content.hpp"

#include <optional>
#include <string>

#include "facts/families/declaration/models.hpp"
#include "native/rules/role/module_file.hpp"
#include "native/rules/role/role_findings.hpp"

namespace tovra::native::rules::role {
namespace {

using engine::Findings;
using engine::RuleCall;
using engine::RuleStatus;
using facts::families::declaration::ModuleStatementRow;

using Allowed = bool (*)(const ModuleStatementRow&);

// A finding (with the text, when there is one) at every statement the role does not allow.
RuleStatus disallowed_statements(const RuleCall& call, std::string_view role, Allowed allowed,
                                 const std::optional<std::string>& message, Findings& findings) {
    // The role is compared as a whole text, so at most one of the first four rules walks the
    // statements of a given module.
    if (call.context.role != role) {
        return {};
    }
    for (const ModuleStatementRow& statement : call.program.declaration_rows().statements) {
        // One finding per rejected statement, in row order; an empty module gives none.
        if (!allowed(statement)) {
            findings.push_back(
                location_fault(call.code, statement.line, statement.column, message));
        }
    }
    return {};
}

// One true flag is enough, here and in the predicates below. What no flag covers is rejected, so a
// function in a models module is reported.
bool is_model_content(const ModuleStatementRow& s) {
    return s.is_import || s.is_model_class;
}

bool is_types_content(const ModuleStatementRow& s) {
    return s.is_import || s.is_assignment || s.is_type_statement || s.is_type_checking_imports ||
           s.is_type_class;
}

// The assigned names are not examined, so `limit = 3` passes as `LIMIT = 3` does.
bool is_constants_content(const ModuleStatementRow& s) {
    return s.is_import || s.is_assignment;
}

bool is_exceptions_content(const ModuleStatementRow& s) {
    return s.is_import || s.is_exception_class;
}

// Plain assignments are not accepted here, unlike in types and constants modules.
bool is_rules_content(const ModuleStatementRow& s) {
    return s.is_import || s.is_type_checking_imports || s.is_rule_function;
}

}  // namespace

// No message is given, so these findings carry only code and position.
RuleStatus models_content(const RuleCall& call, Findings& findings) {
    return disallowed_statements(call, "models", is_model_content, std::nullopt, findings);
}

RuleStatus types_content(const RuleCall& call, Findings& findings) {
    return disallowed_statements(call, "types", is_types_content, std::nullopt, findings);
}

RuleStatus constants_content(const RuleCall& call, Findings& findings) {
    return disallowed_statements(call, "constants", is_constants_content, std::nullopt, findings);
}

RuleStatus exceptions_content(const RuleCall& call, Findings& findings) {
    return disallowed_statements(call, "exceptions", is_exceptions_content, std::nullopt, findings);
}

RuleStatus rules_content(const RuleCall& call, Findings& findings) {
    // Scope and initialiser are tested here because the shared walk knows only the role. Without
    // this, `rules` modules of other scopes would be held to the same content.
    if (call.context.scope != "tooling" || is_package_initialiser(call.context)) {
        return {};
    }
    return disallowed_statements(call, "rules", is_rules_content,
                                 "rules/ modules may contain only imports and @rule functions",
                                 findings);
}

}  // namespace tovra::native::rules::role
