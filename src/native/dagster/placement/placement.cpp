/*
 * Checks where a module declares its models, exceptions and types. The three public rules differ
 * only in the constexpr Placement they hand to place, which supplies a role, a test for accepted
 * statements and a reporter. For a module that is not exempt, place reads the declaration rows,
 * lets private_alias choose between the two checks and appends to the caller's findings.
 */
#include "native/dagster/placement/placement.hpp"

#include <string>

namespace tovra::native::dagster::placement {
namespace {

using facts::families::declaration::ModuleDeclarationRows;
using facts::families::declaration::ModuleStatementRow;
using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// One parameter set of the placement algorithm.
struct Placement {
    // Serves twice: compared with the context's role for the exemption, and as the middle of the
    // alias file name.
    std::string_view role;
    // The top-level statements the role's alias file may hold besides imports.
    bool (*accepted)(const ModuleStatementRow& statement);
    // The declarations reported anywhere else.
    void (*report)(std::string_view code, const ModuleDeclarationRows& rows, Findings& findings);
};

// The lambdas capture nothing, so they convert to plain function pointers and the record can be
// constexpr.
constexpr Placement kModels{
    "models", [](const ModuleStatementRow& statement) { return statement.is_model_class; },
    [](std::string_view code, const ModuleDeclarationRows& rows, Findings& findings) {
        rules::engine::append_location_faults(code, rows.model_classes, findings);
    }};

constexpr Placement kExceptions{
    "exceptions", [](const ModuleStatementRow& statement) { return statement.is_exception_class; },
    [](std::string_view code, const ModuleDeclarationRows& rows, Findings& findings) {
        rules::engine::append_location_faults(code, rows.exception_classes, findings);
    }};

constexpr Placement kTypes{
    "types",
    [](const ModuleStatementRow& statement) {
        return statement.is_type_class || statement.is_type_statement ||
               statement.is_type_checking_imports;
    },
    [](std::string_view code, const ModuleDeclarationRows& rows, Findings& findings) {
        rules::engine::append_location_faults(code, rows.type_declarations, findings);
    }};

RuleStatus place(const Placement& placement, const RuleCall& call, Findings& findings) {
    const auto& context = call.context;
    // Modules outside the "root" scope are skipped just like those of the role itself, with no
    // finding added.
    if (context.scope != "root" || context.role == placement.role) {
        return {};
    }
    const ModuleDeclarationRows& rows = call.program.declaration_rows();
    // The two checks exclude each other: an alias file is judged by its top-level statements
    // alone, and the declaration reporter never runs on it.
    if (!private_alias(context, placement.role)) {
        placement.report(call.code, rows, findings);
        return {};
    }
    for (const ModuleStatementRow& statement : rows.statements) {
        if (!statement.is_import && !placement.accepted(statement)) {
            findings.push_back(
                rules::engine::location_fault(call.code, statement.line, statement.column));
        }
    }
    return {};
}

}  // namespace

bool private_alias(const rules::engine::NativeRuleContext& context, std::string_view role) {
    const auto& parts = context.module_parts;
    // The exact size is tested first, which keeps the indexes 0 to 3 below in range.
    if (parts.size() != 4 || parts[0] != "defs") {
        return false;
    }
    if (parts[1] != "jobs" && parts[1] != "schedules" && parts[1] != "sensors") {
        return false;
    }
    const std::string_view file = parts[3];
    // The 4 counts the leading "_" and the trailing ".py": "models" has 6 characters and
    // "_models.py" has 10. With the length fixed, the three text tests cover the whole name
    // without overlap.
    return file.size() == role.size() + 4 && file.starts_with('_') &&
           file.substr(1, role.size()) == role && file.ends_with(".py");
}

RuleStatus model_placement(const RuleCall& call, Findings& findings) {
    return place(kModels, call, findings);
}

RuleStatus exception_placement(const RuleCall& call, Findings& findings) {
    return place(kExceptions, call, findings);
}

RuleStatus type_placement(const RuleCall& call, Findings& findings) {
    return place(kTypes, call, findings);
}

}  // namespace tovra::native::dagster::placement
