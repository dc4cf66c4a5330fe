#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/rules/engine/rule_context.hpp"

// Where a test file stands: its name, its kind, the folder it lies in and the package areas its
// folders mirror.
namespace tovra::native::rules::suites {

// The file under evaluation as the test rules see it.
struct TestFile {
    std::string_view name;  // the last "/"-segment of the context's path
    // "helpers.py", "__init__.py", "conftest.py", "_test_types.py" or "_test_helpers.py": the
    // support files of a test tree. Any other name is an ordinary test file.
    bool support = false;
};

// The file under evaluation, or none outside the "test" scope (where no test rule reports).
std::optional<TestFile> test_file(const engine::NativeRuleContext& context);

// Whether the name is one of the support files of a test tree.
bool is_support_file(std::string_view name) noexcept;

// The folder of the file: its path up to the last "/", empty when the path has none.
std::string_view test_directory(const engine::NativeRuleContext& context) noexcept;

// The path of the "_test_types.py" beside the file. A file without a folder in its path has its
// neighbour at the same top, "_test_types.py" with no leading "/".
std::string sibling_path(const engine::NativeRuleContext& context);

// The dotted module name of the "_test_types.py" beside the file ("_test_types" alone for a file
// without a folder in its path).
std::string sibling_module(const engine::NativeRuleContext& context);

// The parts joined with ".".
std::string dotted_name(std::span<const std::string> parts);

// The configured runtime or tooling root that a test file's folders repeat below the test scope
// folder, and how many path segments of it they repeat.
struct MirroredRoot {
    const engine::ConfiguredRoot* root = nullptr;
    std::size_t depth = 0;
};

// Among the roots named "root" or "tooling" whose path segments the module parts after the first
// repeat one by one, leaving at least the file name below: the deepest, the later one among
// equals. None when no root qualifies.
std::optional<MirroredRoot> mirrored_root(std::span<const engine::ConfiguredRoot> roots,
                                          std::span<const std::string> module_parts);

// The path segments of a "/"-separated path, empty ones included.
std::vector<std::string_view> path_segments(std::string_view path);

// The folder of the package area that a test file mirrors: the mirrored root followed by the
// next folder. None outside the test scope, for "__init__.py" and "conftest.py", when no root
// matches, when the file sits directly in the mirrored root, and for the "__root__" area of a
// runtime root.
std::optional<std::string> test_layout_area_path(const engine::NativeRuleContext& context);

}  // namespace tovra::native::rules::suites
