/*
 * Each rule asks test_file what is under evaluation, gets nothing outside the test scope, and then
 * reports rows of the program or one fault about the file as a whole. The rules differ in how they
 * treat support files: some need an ordinary file, some accept every test file, and some pick out
 * files by name.
 */
#include "native/rules/suites/module_rules.hpp"

#include "native/rules/suites/test_files.hpp"
#include "native/rules/suites/test_findings.hpp"

namespace tovra::native::rules::suites {
namespace {

// False for a missing file as well as for a support file, so a caller may dereference the optional
// once this has returned true.
bool is_ordinary(const std::optional<TestFile>& file) { return file && !file->support; }

}  // namespace

engine::RuleStatus init_module_faults(const engine::RuleCall& call, engine::Findings& findings) {
    const auto file = test_file(call.context);
    if (file && file->name == "__init__.py" &&
        !call.program.test_module_rows().is_empty_or_docstring_only) {
        findings.push_back(path_fault(call.code, "__init__.py must be empty or docstring-only"));
    }
    return {};
}

engine::RuleStatus relative_imports(const engine::RuleCall& call, engine::Findings& findings) {
    if (!test_file(call.context)) {
        return {};
    }
    for (const auto& row : call.program.reference_rows().imports) {
        // A plain `import` cannot be relative in Python, so only `from` rows are tested. The
        // finding is per statement, however many names it binds.
        if (row.is_from && row.level != 0) {
            findings.push_back(engine::location_fault(call.code, row.line, row.column));
        }
    }
    return {};
}

engine::RuleStatus non_test_functions(const engine::RuleCall& call, engine::Findings& findings) {
    if (is_ordinary(test_file(call.context))) {
        engine::append_location_faults(call.code, call.program.test_module_rows().non_test_functions,
                                       findings);
    }
    return {};
}

engine::RuleStatus test_conditionals(const engine::RuleCall& call, engine::Findings& findings) {
    const auto file = test_file(call.context);
    if (!file) {
        return {};
    }
    // These two names are support files too, so they must be matched before the support test
    // below. The remaining support files, such as "conftest.py", pass through both branches and
    // report nothing.
    if (file->name == "helpers.py" || file->name == "_test_helpers.py") {
        engine::append_location_faults(call.code, call.program.control_flow_rows().test_conditionals,
                                       findings);
    } else if (!file->support) {
        for (const auto& function : call.program.test_function_rows()) {
            engine::append_location_faults(call.code, function.conditional_positions, findings);
        }
    }
    return {};
}

engine::RuleStatus private_assignments_after_tests(const engine::RuleCall& call,
                                                   engine::Findings& findings) {
    if (is_ordinary(test_file(call.context))) {
        engine::append_location_faults(
            call.code, call.program.test_module_rows().private_assignments_after_tests, findings);
    }
    return {};
}

engine::RuleStatus complex_comprehensions(const engine::RuleCall& call,
                                          engine::Findings& findings) {
    // Reads the same rows as the shape rule of this name, but requires the test scope; support
    // files are included.
    if (test_file(call.context)) {
        engine::append_location_faults(
            call.code, call.program.control_flow_rows().complex_comprehensions, findings);
    }
    return {};
}

engine::RuleStatus unprefixed_file_name(const engine::RuleCall& call, engine::Findings& findings) {
    const auto file = test_file(call.context);
    // The underscore is part of the prefix, so "test.py" and "testing.py" are both reported.
    if (is_ordinary(file) && !file->name.starts_with("test_")) {
        findings.push_back(path_fault(call.code));
    }
    return {};
}

}  // namespace tovra::native::rules::suites
