/*
 * Works out from the context's path and module parts what kind of test file is under evaluation,
 * where its "_test_types.py" neighbour lies and which configured root its folders mirror. The
 * neighbour functions cut the path at its last slash; the mirroring compares parts, picks the
 * deepest matching root and adds the next folder as the area. The string views returned here point
 * into the context's path or the given path, so they must not outlive it.
 */
#include "native/rules/suites/test_files.hpp"

#include <algorithm>
#include <array>

namespace tovra::native::rules::suites {
namespace {

constexpr std::array<std::string_view, 5> kSupportFiles = {
    "helpers.py", "__init__.py", "conftest.py", "_test_types.py", "_test_helpers.py"};

constexpr std::string_view kTestTypesFile = "_test_types.py";

// How many segments of the root's path the test file's folders after the first repeat, when they
// repeat all of them and leave at least the file name below; none otherwise.
std::optional<std::size_t> mirrored_depth(const engine::ConfiguredRoot& root,
                                          std::span<const std::string> parts) {
    if (root.scope != "root" && root.scope != "tooling") {
        return std::nullopt;
    }
    const auto segments = path_segments(root.path);
    // The 2 counts the leading test folder and the file name. Root "src/app" has 2 segments, so
    // tests/src/app/test_x.py with its 4 parts just fits. The check also keeps `parts[j + 1]`
    // below in range.
    if (segments.size() + 2 > parts.size()) {
        return std::nullopt;
    }
    for (std::size_t j = 0; j < segments.size(); ++j) {
        if (segments[j] != parts[j + 1]) {
            return std::nullopt;
        }
    }
    return segments.size();
}

}  // namespace

bool is_support_file(std::string_view name) noexcept {
    return std::find(kSupportFiles.begin(), kSupportFiles.end(), name) != kSupportFiles.end();
}

std::optional<TestFile> test_file(const engine::NativeRuleContext& context) {
    if (context.scope != "test") {
        return std::nullopt;
    }
    std::string_view name = context.path;
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    return TestFile{name, is_support_file(name)};
}

std::string_view test_directory(const engine::NativeRuleContext& context) noexcept {
    const std::string_view path = context.path;
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

std::string sibling_path(const engine::NativeRuleContext& context) {
    const std::size_t slash = context.path.rfind('/');
    if (slash == std::string::npos) {
        return std::string(kTestTypesFile);
    }
    return context.path.substr(0, slash + 1) + std::string(kTestTypesFile);
}

std::string sibling_module(const engine::NativeRuleContext& context) {
    const std::size_t slash = context.path.rfind('/');
    if (slash == std::string::npos) {
        return "_test_types";
    }
    // For "tests/a/test_x.py" this gives "tests/a/_test_types", then "tests.a._test_types", the
    // form dotted_name gives for an import's module parts, so the two can be compared as text.
    std::string module = context.path.substr(0, slash + 1) + "_test_types";
    std::replace(module.begin(), module.end(), '/', '.');
    return module;
}

std::string dotted_name(std::span<const std::string> parts) {
    std::string name;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) {
            name += '.';
        }
        name += parts[i];
    }
    return name;
}

std::vector<std::string_view> path_segments(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // At the last segment `slash` is npos, and substr clamps the oversized count to the rest
        // of the path. An empty path yields one empty segment, so the result is never empty.
        segments.push_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) {
            return segments;
        }
        start = slash + 1;
    }
}

std::optional<MirroredRoot> mirrored_root(std::span<const engine::ConfiguredRoot> roots,
                                          std::span<const std::string> module_parts) {
    std::optional<MirroredRoot> winner;
    for (const auto& root : roots) {
        const auto depth = mirrored_depth(root, module_parts);
        // With depths 2, 1, 2 the third root wins, because an equal depth replaces the earlier
        // winner. The result holds a pointer into `roots`, which must outlive it.
        if (depth && (!winner || *depth >= winner->depth)) {
            winner = MirroredRoot{&root, *depth};
        }
    }
    return winner;
}

std::optional<std::string> test_layout_area_path(const engine::NativeRuleContext& context) {
    const auto& parts = context.module_parts;
    // An area needs at least three parts: test folder, area folder, file name. Testing the size
    // first also keeps `back()` away from an empty list.
    if (context.scope != "test" || parts.size() < 3 || parts.back() == "__init__.py" ||
        parts.back() == "conftest.py") {
        return std::nullopt;
    }
    const auto winner = mirrored_root(context.configured_roots, parts);
    // For root "src/app", tests/src/app/test_x.py has depth 2 and 4 parts, so no folder is left to
    // name an area. In tests/src/app/core/test_x.py, part 3 is "core" and the result is
    // "src/app/core".
    if (!winner || winner->depth == parts.size() - 2) {
        return std::nullopt;
    }
    const std::string& area = parts[winner->depth + 1];
    // Under a tooling root, "__root__" is treated like any other folder name.
    if (winner->root->scope == "root" && area == "__root__") {
        return std::nullopt;
    }
    return winner->root->path + "/" + area;
}

}  // namespace tovra::native::rules::suites
