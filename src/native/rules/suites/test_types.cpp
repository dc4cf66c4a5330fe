/*
 * Checks the dataclasses in "_test_types.py" and how ordinary test files relate to the one beside
 * them. The first two rules share case_type_faults and differ in the predicate that a field name
 * must meet. The other two skip support files and compare against the sibling's module name or
 * path. The rules keep no state, so they can run in any order.
 */
#include "native/rules/suites/test_types.hpp"

#include <algorithm>
#include <string>

#include "native/rules/suites/test_files.hpp"
#include "native/rules/suites/test_findings.hpp"

namespace tovra::native::rules::suites {
namespace {

// The leading dot demands a whole last segment after a package: "unit._test_types" matches, while
// "unit.my_test_types" and a bare "_test_types" do not.
constexpr std::string_view kTypesModuleSuffix = "._test_types";

// A position finding at each dataclass of "_test_types.py" that has no field the predicate
// accepts.
template <class FieldTest>
void case_type_faults(const engine::RuleCall& call, FieldTest accepted, engine::Findings& findings) {
    const auto file = test_file(call.context);
    if (!file || file->name != "_test_types.py") {
        return;
    }
    for (const auto& dataclass : call.program.dataclass_rows()) {
        const auto& fields = dataclass.field_names;
        // A dataclass without fields is reported too, since none_of is true for an empty range.
        if (std::none_of(fields.begin(), fields.end(), accepted)) {
            findings.push_back(engine::location_fault(call.code, dataclass.line, dataclass.column));
        }
    }
}

}  // namespace

engine::RuleStatus undescribed_case_types(const engine::RuleCall& call,
                                          engine::Findings& findings) {
    case_type_faults(
        call, [](const std::string& field) { return field == "description"; }, findings);
    return {};
}

engine::RuleStatus case_types_without_expectations(const engine::RuleCall& call,
                                                   engine::Findings& findings) {
    case_type_faults(
        call, [](const std::string& field) { return field.starts_with("expected_"); }, findings);
    return {};
}

engine::RuleStatus local_test_types_import_faults(const engine::RuleCall& call,
                                                  engine::Findings& findings) {
    const auto file = test_file(call.context);
    if (!file || file->support) {
        return {};
    }
    const std::string expected = sibling_module(call.context);
    for (const auto& row : call.program.reference_rows().imports) {
        // Plain "import x" statements and imports inside functions do not count here.
        if (!row.is_from || !row.is_module_level) {
            continue;
        }
        const std::string module = dotted_name(row.module_parts);
        // Both names must be in the same dotted form, because they are compared as text.
        if (module.ends_with(kTypesModuleSuffix) && module != expected) {
            findings.push_back(engine::location_fault(call.code, row.line, row.column));
        }
    }
    return {};
}

engine::RuleStatus missing_test_types_module(const engine::RuleCall& call,
                                             engine::Findings& findings) {
    const auto file = test_file(call.context);
    // The tests run left to right, so the question about the sibling is asked just for ordinary
    // test files.
    if (file && !file->support && !observed_bool(call.context, "is_file", sibling_path(call.context))) {
        findings.push_back(path_fault(call.code));
    }
    return {};
}

}  // namespace tovra::native::rules::suites
