/*
 * Sorts the top-level statements of a parsed Python module into the position lists of
 * TestModuleRows. The entry point bundles the parse, its line data and the source into a
 * ModuleSource, and rows_of then goes over the body once, in order, so each list comes out in
 * source order. The lists are not exclusive: one statement can land in several. The only state
 * carried from one statement to the next is whether a top-level test function has been passed.
 */
#include "facts/families/test_module/extract_test_module.hpp"

#include <algorithm>
#include <span>

#include "facts/common/module_source.hpp"
#include "facts/naming/classes.hpp"
#include "facts/naming/names.hpp"
#include "facts/naming/statements.hpp"
#include "facts/program/parsed_program.hpp"

namespace tovra::facts::families::test_module {
namespace {

namespace python_syntax = platform::python_syntax;

bool is_dataclass(const python_syntax::Statement& statement) {
    const auto* definition = statement.as<python_syntax::ClassDef>();
    return definition != nullptr && naming::dataclass_decorator(*definition) != nullptr;
}

// Imports, string statements and dataclasses are the statements a test module may hold freely.
bool is_listed_statement(const python_syntax::Statement& statement) {
    // True for what is left after the free kinds: `x = 1` or a `def` is listed, `import os` is
    // not.
    return !statement.is<python_syntax::Import>() && !statement.is<python_syntax::ImportFrom>() &&
           !naming::is_string_statement(statement) && !is_dataclass(statement);
}

bool is_test_name(std::string_view name) {
    return naming::starts_with(name, "test_");
}

bool is_test_case_name(std::string_view name) {
    // The suffix has 11 characters, so a name that is just `_TEST_CASES` passes too, while
    // `MY_TEST_CASES_2` does not.
    return name == "TEST_CASES" || (name.size() > 10 && naming::ends_with(name, "_TEST_CASES"));
}

bool is_private_name(std::string_view name) {
    return naming::starts_with(name, "_");
}

// Whether a plain name that the statement assigns passes `test`; `assigned` holds those names.
template <class Test>
bool assigns_name(std::span<const std::string_view> assigned, Test test) {
    return std::any_of(assigned.begin(), assigned.end(), test);
}

TestModuleRows rows_of(const common::ModuleSource& located) {
    const python_syntax::Module& module = located.module;
    TestModuleRows rows;
    rows.is_empty_or_docstring_only = naming::is_empty_or_docstring_only(module);
    bool test_seen = false;
    for (const python_syntax::Statement* statement : module.body) {
        const positions::LinePosition at = located.start(*statement);
        if (is_listed_statement(*statement)) {
            rows.non_dataclass_statements.push_back(at);
        }
        if (const auto* function = statement->as<python_syntax::FunctionDef>()) {
            if (is_test_name(function->name)) {
                // Never reset, so every private assignment below the first test counts, not only
                // those between tests.
                test_seen = true;
            } else {
                rows.non_test_functions.push_back(at);
            }
            // A function has already been listed as a statement above; it assigns no names, so the
            // checks below do not concern it.
            continue;
        }
        const auto assigned = naming::assignment_target_names(*statement);
        if (assigns_name(assigned, is_test_case_name)) {
            rows.test_case_constants.push_back(at);
        }
        // Independent of the check above: below a test, `_RULE_TEST_CASES = [...]` goes into both
        // lists.
        if (test_seen && assigns_name(assigned, is_private_name)) {
            rows.private_assignments_after_tests.push_back(at);
        }
    }
    return rows;
}

}  // namespace

TestModuleRows test_module_rows(const program::ParsedProgram& program) {
    return rows_of(
        {program.parsed.module(), program.lines, program.parsed.source(), &program.line_locator()});
}

}  // namespace tovra::facts::families::test_module
