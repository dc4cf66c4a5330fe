#pragma once

#include <optional>
#include <string>

#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::rules::questions {

// The folder of the package area that a test file mirrors: the deepest runtime or tooling root
// whose path the test file's folders repeat (the later one among equals), followed by the next
// folder. None outside the test scope, for "__init__.py" and "conftest.py", when no root
// matches, when the file sits directly in the mirrored root, and for the "__root__" area of a
// runtime root.
std::optional<std::string> test_layout_area_path(const engine::NativeRuleContext& context);

// The path of the test types module beside the test file.
std::string test_types_path(const engine::NativeRuleContext& context);

}  // namespace tovra::native::rules::questions
