/*
 * Finds private dataclasses and private constants that stand after a module's first top-level
 * function. One pass over the statement rows keeps a single flag, and a helper picks the text for
 * each row once the flag is set. The rows must be in source order, since the flag stands for
 * everything already passed.
 */
#include "native/rules/role/private_definitions.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "facts/families/declaration/models.hpp"
#include "native/rules/role/role_findings.hpp"

namespace tovra::native::rules::role {
namespace {

using facts::families::declaration::ModuleStatementRow;

bool is_private(std::string_view name) {
    return name.starts_with('_');
}

// The text of a statement after the first function, or none when it may stand there.
std::optional<std::string> misplaced_text(const ModuleStatementRow& statement) {
    // The class name is optional and has to be tested before it is read. A private class without
    // the dataclass decorator goes on to the names test.
    if (statement.class_name && is_private(*statement.class_name) &&
        statement.has_dataclass_decorator) {
        return "private dataclasses must appear before top-level functions";
    }
    // One private name among several is enough, and the statement still gets a single finding.
    if (std::any_of(statement.names.begin(), statement.names.end(),
                    [](const std::string& name) { return is_private(name); })) {
        return "private constants must appear before top-level functions";
    }
    return std::nullopt;
}

}  // namespace

engine::RuleStatus private_definitions_after_functions(const engine::RuleCall& call,
                                                       engine::Findings& findings) {
    bool after_function = false;
    for (const ModuleStatementRow& statement : call.program.declaration_rows().statements) {
        if (statement.function_name) {
            // Never cleared again, so a constant between two functions is reported as well. The
            // function row itself is not judged.
            after_function = true;
            continue;
        }
        if (!after_function) {
            continue;
        }
        if (auto text = misplaced_text(statement)) {
            findings.push_back(
                location_fault(call.code, statement.line, statement.column, std::move(text)));
        }
    }
    return {};
}

}  // namespace tovra::native::rules::role
