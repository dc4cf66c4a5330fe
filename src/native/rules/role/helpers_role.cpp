/*
 * Both rules act only on the role "helpers" and turn declaration rows into findings that carry a
 * position but no message text of their own.
 */
#include "native/rules/role/helpers_role.hpp"

namespace tovra::native::rules::role {

engine::RuleStatus helper_classes(const engine::RuleCall& call, engine::Findings& findings) {
    if (call.context.role != "helpers") {
        return {};
    }
    for (const auto& statement : call.program.declaration_rows().statements) {
        // A class name must be present before its first character is tested; a leading underscore
        // marks the class private and exempts it, as either class flag does.
        if (statement.class_name && !statement.class_name->starts_with('_') &&
            !statement.is_model_class && !statement.is_type_class) {
            findings.push_back(engine::location_fault(call.code, statement.line, statement.column));
        }
    }
    return {};
}

engine::RuleStatus helper_exports(const engine::RuleCall& call, engine::Findings& findings) {
    if (call.context.role == "helpers") {
        engine::append_location_faults(call.code, call.program.declaration_rows().all_assignments,
                                       findings);
    }
    return {};
}

}  // namespace tovra::native::rules::role
