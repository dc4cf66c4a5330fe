#pragma once

#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::families::test_module {

using positions::LinePosition;

// The top-level shape of a module as the rules for pytest modules see it; each list holds the
// starts of top-level statements, in body order.
struct TestModuleRows {
    // Everything but imports, string statements and classes decorated as dataclasses.
    std::vector<LinePosition> non_dataclass_statements;
    // Functions whose name does not start with "test_".
    std::vector<LinePosition> non_test_functions;
    // Assignments of TEST_CASES or of a name ending with "_TEST_CASES".
    std::vector<LinePosition> test_case_constants;
    // Assignments of a name starting with "_" after the first test function.
    std::vector<LinePosition> private_assignments_after_tests;
    bool is_empty_or_docstring_only = false;

    friend bool operator==(const TestModuleRows&, const TestModuleRows&) = default;
};

}  // namespace tovra::facts::families::test_module
