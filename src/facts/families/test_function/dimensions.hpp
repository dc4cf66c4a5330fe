#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "facts/bindings/binding_index.hpp"
#include "facts/families/test_function/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::test_function {

// The names of a parametrize argument-name string: split at every ",", each piece without
// Unicode White_Space at either end, empty pieces dropped.
std::vector<std::string> split_parameter_names(std::string_view text);

// Whether a decorator of `function` calls `pytest.mark.parametrize` written exactly so: whether
// dimension_rows has rows for it.
bool has_dimension_call(const platform::python_syntax::FunctionDef& function);

// One row per `pytest.mark.parametrize(...)` decorator of `function` (the callee written exactly
// so), top to bottom. Values named by a bare name are followed to the one display assigned to it
// at top level on a line above the decorator; names from a from-import are not followed.
std::vector<DimensionRow> dimension_rows(const platform::python_syntax::FunctionDef& function,
                                         const bindings::BindingIndex& index,
                                         const positions::LineIndex& lines,
                                         std::string_view source);

// The name of a test function: it starts with "test_" (`test_` alone counts too).
inline bool is_test_function_name(std::string_view name) noexcept {
    return name.size() >= 5 && name.substr(0, 5) == "test_";
}

}  // namespace tovra::facts::families::test_function
