/*
 * Judges direct scripts from the declaration rows of the program, with each rule asking
 * is_direct_script first and leaving other files alone. The shape rule looks at the module's
 * top-level statements, the delegation rule at the calls made in main(). Neither stores anything
 * beyond the findings it appends, so they can run in either order. Faults of the script as a whole
 * go through file_fault, those of one statement or call through location_fault with its line and
 * column.
 */
#include "native/rules/role/direct_scripts.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "facts/families/declaration/models.hpp"
#include "native/rules/role/module_file.hpp"
#include "native/rules/role/role_findings.hpp"

namespace tovra::native::rules::role {
namespace {

using facts::families::declaration::ModuleStatementRow;
using facts::families::declaration::NamedCallRow;

// An absent function name compares unequal to any text, so a statement that defines no function
// never matches.
bool defines(const ModuleStatementRow& statement, std::string_view name) {
    return statement.function_name == name;
}

bool is_command_function(const ModuleStatementRow& statement) {
    return defines(statement, "main") || defines(statement, "_parse_args") ||
           defines(statement, "_build_parser");
}

// The finding text of a statement a direct script may not hold, or null.
const char* disallowed_text(const ModuleStatementRow& statement) {
    // Imports are cleared first; of the remaining statements, those without a function name pass
    // only as non-executing guards.
    if (statement.is_import) {
        return nullptr;
    }
    if (!statement.function_name) {
        return statement.is_nonexecuting_guard
                   ? nullptr
                   : "direct scripts may contain only imports, command functions, and guards";
    }
    return is_command_function(statement)
               ? nullptr
               : "direct scripts may define only main(), _parse_args(), and _build_parser()";
}

bool names_entry(const NamedCallRow& call, const std::vector<std::string>& entries) {
    // The callee may be absent and is tested before it is dereferenced; a call without one matches
    // no entry.
    return call.callee && std::find(entries.begin(), entries.end(), *call.callee) != entries.end();
}

constexpr const char* kUnlinked =
    "direct scripts must import and call an entry function from a main/ module";

}  // namespace

engine::RuleStatus direct_script_shape(const engine::RuleCall& call, engine::Findings& findings) {
    if (!is_direct_script(call.context)) {
        return {};
    }
    const auto& statements = call.program.declaration_rows().statements;
    // Counted rather than searched, because two definitions are as wrong as none. The loop below
    // accepts every main(), so a duplicate costs only this one finding.
    const auto mains = std::count_if(statements.begin(), statements.end(),
                                     [](const auto& s) { return defines(s, "main"); });
    if (mains != 1) {
        findings.push_back(
            file_fault(call.code, "direct scripts must define exactly one public main() function"));
    }
    for (const ModuleStatementRow& statement : statements) {
        if (const char* text = disallowed_text(statement)) {
            findings.push_back(location_fault(call.code, statement.line, statement.column, text));
        }
    }
    return {};
}

engine::RuleStatus direct_script_delegation(const engine::RuleCall& call,
                                            engine::Findings& findings) {
    if (!is_direct_script(call.context)) {
        return {};
    }
    const auto& declarations = call.program.declaration_rows();
    const auto& statements = declarations.statements;
    // Without a main() there are no calls to judge, so the early return keeps this to a single
    // finding.
    if (std::none_of(statements.begin(), statements.end(),
                     [](const auto& s) { return defines(s, "main"); })) {
        findings.push_back(file_fault(call.code, kUnlinked));
        return {};
    }
    const auto& entries = declarations.main_entry_names;
    const auto& calls = declarations.main_calls;
    // An empty entry list matches nothing, so a script that imports no entry is reported here
    // whatever main() calls.
    if (std::none_of(calls.begin(), calls.end(),
                     [&](const NamedCallRow& c) { return names_entry(c, entries); })) {
        findings.push_back(file_fault(call.code, kUnlinked));
    }
    for (const NamedCallRow& main_call : calls) {
        // With entries {run} and calls to _parse_args() and print(), the script gets the unlinked
        // finding above and one here at print(). A call with an absent callee is reported too.
        if (main_call.callee != "_parse_args" && !names_entry(main_call, entries)) {
            findings.push_back(
                location_fault(call.code, main_call.line, main_call.column,
                               "direct script main() may call only _parse_args() and imported "
                               "main/ entries"));
        }
    }
    return {};
}

}  // namespace tovra::native::rules::role
