/*
 * Checks the test functions of an ordinary test file against the one convention that the call's
 * code selects. The entry point collects the local test case types if the code needs them, then
 * hands each function row to test_function_faults. That function settles the name and
 * missing-decorator codes itself, sends the per-case codes to their own helpers and leaves the
 * rest to reports_function. A function-level code gives at most one finding per function, a
 * case-level code one per offending case.
 */
#include "native/rules/suites/test_function_conventions.hpp"

#include <algorithm>

#include "native/rules/suites/test_files.hpp"

namespace tovra::native::rules::suites {
namespace {

using facts::families::test_function::ParametrizeCaseRow;
using facts::families::test_function::ParametrizeRow;
using facts::families::test_function::TestFunctionRow;

constexpr std::string_view kGiven = "test_given_";
constexpr std::string_view kWhen = "_when_";
constexpr std::string_view kThen = "_then_";

// "test_given_", a text, "_when_", a text, "_then_", a text, each text non-empty; the first
// "_when_" after the prefix and the first "_then_" after it split the name.
bool is_given_when_then(std::string_view name) {
    if (!name.starts_with(kGiven)) {
        return false;
    }
    name.remove_prefix(kGiven.size());
    const std::size_t when = name.find(kWhen);
    if (when == std::string_view::npos || when == 0) {
        return false;
    }
    name.remove_prefix(when + kWhen.size());
    const std::size_t then = name.find(kThen);
    // In "test_given_a_when_b_then_c" the rest is now "b_then_c": `then` is 1, and 1 + 6 is below
    // the length 8, so a text follows. For "b_then_" the sum equals the length 7 and the name
    // fails.
    return then != std::string_view::npos && then != 0 && then + kThen.size() < name.size();
}

bool has_test_case_parameter(const TestFunctionRow& function) {
    const auto& names = function.argument_names;
    return std::find(names.begin(), names.end(), "test_case") != names.end();
}

// All three conditions are needed, and the annotation must equal a bound name exactly. With an
// empty set of types no function passes.
bool typed_with_local_type(const TestFunctionRow& function, const LocalTestCaseTypes& types) {
    return has_test_case_parameter(function) && function.test_case_annotation &&
           types.contains(*function.test_case_annotation);
}

// Whether the code reports the function itself, given its parametrize decorator.
bool reports_function(std::string_view code, const TestFunctionRow& function,
                      const ParametrizeRow& parametrize, const LocalTestCaseTypes& types) {
    if (code == "TFT402") {
        return !has_test_case_parameter(function);
    }
    if (code == "TFT403") {
        return !typed_with_local_type(function, types);
    }
    if (code == "TFT404") {
        return !function.reads_expected_attribute;
    }
    // Having too few arguments is this code's finding alone: the codes below return false in that
    // case, while those above do not look at the decorator's arguments.
    if (code == "TFT405") {
        return parametrize.argument_count < 2;
    }
    if (parametrize.argument_count < 2) {
        return false;
    }
    const bool literal = parametrize.values_is_literal;
    const bool comprehension = parametrize.values_is_comprehension;
    if (code == "TFT406") {
        return parametrize.argnames != "test_case";
    }
    if (code == "TFT407") {
        return !parametrize.has_ids;
    }
    if (code == "TFT408") {
        return !literal && !comprehension;
    }
    if (code == "TFT411") {
        return literal && parametrize.values_is_empty;
    }
    // Values that are neither a literal nor a comprehension are left to TFT408, so the ids are not
    // judged for them.
    if (code == "TFT414") {
        return (literal || comprehension) && !parametrize.ids_describe_cases;
    }
    return false;
}

void report_cases(std::string_view code, const ParametrizeRow& parametrize, auto offending,
                  engine::Findings& findings) {
    for (const ParametrizeCaseRow& row : parametrize.cases) {
        if (offending(row)) {
            findings.push_back(engine::location_fault(code, row.line, row.column));
        }
    }
}

}  // namespace

LocalTestCaseTypes local_test_case_types(const facts::program::ProgramHandle& program,
                                         const engine::NativeRuleContext& context) {
    LocalTestCaseTypes local;
    const auto declared = context.observation({"dataclasses", sibling_path(context), ""});
    if (declared.empty()) {
        return local;
    }
    const std::string expected = sibling_module(context);
    for (const auto& row : program.reference_rows().imports) {
        // Only a `from` import at module level whose full dotted module equals the sibling's
        // counts; for tests/a/test_x.py that is "tests.a._test_types".
        if (!row.is_from || !row.is_module_level || dotted_name(row.module_parts) != expected) {
            continue;
        }
        for (const auto& alias : row.aliases) {
            // The lookup uses the original name but the set stores the bound one. After `import
            // Case as C`, annotations and constructor calls in this module say C, and that is what
            // they are compared with.
            if (std::find(declared.begin(), declared.end(), alias.name) != declared.end()) {
                local.insert(alias.bound_name);
            }
        }
    }
    return local;
}

void dictionary_case_faults(std::string_view code, const ParametrizeRow& parametrize,
                            engine::Findings& findings) {
    // Cases of a comprehension are not examined here, unlike in local_constructor_faults.
    if (parametrize.argument_count < 2 || !parametrize.values_is_literal) {
        return;
    }
    report_cases(code, parametrize, [](const ParametrizeCaseRow& row) { return row.is_dict; },
                 findings);
}

void local_constructor_faults(std::string_view code, const ParametrizeRow& parametrize,
                              const LocalTestCaseTypes& local_types, engine::Findings& findings) {
    if (parametrize.argument_count < 2 ||
        (!parametrize.values_is_literal && !parametrize.values_is_comprehension)) {
        return;
    }
    report_cases(
        code, parametrize,
        [&](const ParametrizeCaseRow& row) {
            // Dict cases belong to TFT412 and are passed over, so a case is not reported under
            // both codes. A case without a constructor is an offence, and with no local types
            // every case that is not a dict is.
            return !row.is_dict && !(row.constructor && local_types.contains(*row.constructor));
        },
        findings);
}

void test_function_faults(std::string_view code, const TestFunctionRow& function,
                          const LocalTestCaseTypes& local_types, engine::Findings& findings) {
    const auto at_function = [&] {
        findings.push_back(engine::location_fault(code, function.line, function.column));
    };
    // This code and TFT401 must come before the parametrize guard: the name is judged for every
    // function, and a missing decorator is exactly what TFT401 reports.
    if (code == "TFT302") {
        if (!is_given_when_then(function.name)) {
            at_function();
        }
        return;
    }
    if (code == "TFT401") {
        if (!function.parametrize) {
            at_function();
        }
        return;
    }
    // Everything below dereferences the decorator row, so a function without one yields nothing
    // for the remaining codes.
    if (!function.parametrize) {
        return;
    }
    const ParametrizeRow& parametrize = *function.parametrize;
    if (code == "TFT412") {
        dictionary_case_faults(code, parametrize, findings);
    } else if (code == "TFT413") {
        local_constructor_faults(code, parametrize, local_types, findings);
    } else if (reports_function(code, function, parametrize, local_types)) {
        at_function();
    }
}

engine::RuleStatus test_function_conventions(const engine::RuleCall& call,
                                             engine::Findings& findings) {
    const auto file = test_file(call.context);
    if (!file || file->support) {
        return {};
    }
    const auto& functions = call.program.test_function_rows();
    if (functions.empty()) {
        return {};
    }
    LocalTestCaseTypes local_types;
    // Only these two codes read the set, TFT403 for the annotation and TFT413 for the
    // constructors. A new code that reads it must be added here, or it would see an empty set.
    if (call.code == "TFT403" || call.code == "TFT413") {
        local_types = local_test_case_types(call.program, call.context);
    }
    for (const auto& function : functions) {
        test_function_faults(call.code, function, local_types, findings);
    }
    return {};
}

}  // namespace tovra::native::rules::suites
