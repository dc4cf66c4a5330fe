/*
 * Checks an entry module in two passes over its top-level statements: the first counts public and
 * private functions, the second reports what is neither an import nor a function. The two count
 * findings need complete totals, so they come before those of the second pass.
 */
#include "native/rules/role/entry_modules.hpp"

#include "native/rules/role/role_findings.hpp"

namespace tovra::native::rules::role {

engine::RuleStatus entry_module_shape(const engine::RuleCall& call, engine::Findings& findings) {
    if (!call.context.entry_rules_enabled) {
        return {};
    }
    const auto& statements = call.program.declaration_rows().statements;
    std::size_t public_count = 0;
    std::size_t private_count = 0;
    const facts::families::declaration::ModuleStatementRow* third_private = nullptr;
    for (const auto& statement : statements) {
        if (!statement.function_name) {
            continue;
        }
        if (!statement.function_name->starts_with('_')) {
            ++public_count;
        } else if (++private_count == 3) {
            // The count equals 3 just once, so with five private functions the single finding
            // points at the third.
            third_private = &statement;
        }
    }
    // Zero fails as two does, so a module without any function is reported as well.
    if (public_count != 1) {
        findings.push_back(file_fault(call.code, "entry modules need one public function"));
    }
    if (third_private != nullptr) {
        findings.push_back(
            location_fault(call.code, third_private->line, third_private->column,
                           "main/ entry modules may define at most two private glue functions"));
    }
    for (const auto& statement : statements) {
        if (!statement.is_import && !statement.function_name) {
            findings.push_back(
                location_fault(call.code, statement.line, statement.column,
                               "main/ entry modules may contain only imports and top-level "
                               "functions"));
        }
    }
    return {};
}

}  // namespace tovra::native::rules::role
