#include "native/rules/questions/test_area.hpp"

#include <vector>

namespace tovra::native::rules::questions {
namespace {

std::vector<std::string_view> segments_of(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        segments.push_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) {
            return segments;
        }
        start = slash + 1;
    }
}

// How many segments the root's path has when the test file's folders after the first repeat
// them and leave at least the area and the file name below; none otherwise.
std::optional<std::size_t> mirrored_depth(const engine::ConfiguredRoot& root,
                                          const std::vector<std::string>& parts) {
    if (root.scope != "root" && root.scope != "tooling") {
        return std::nullopt;
    }
    const auto segments = segments_of(root.path);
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

std::optional<std::string> test_layout_area_path(const engine::NativeRuleContext& context) {
    const auto& parts = context.module_parts;
    if (context.scope != "test" || parts.size() < 3 || parts.back() == "__init__.py" ||
        parts.back() == "conftest.py") {
        return std::nullopt;
    }
    const engine::ConfiguredRoot* winner = nullptr;
    std::size_t depth = 0;
    for (const auto& root : context.configured_roots) {
        const auto k = mirrored_depth(root, parts);
        if (k && (winner == nullptr || *k >= depth)) {
            winner = &root;
            depth = *k;
        }
    }
    if (winner == nullptr || depth == parts.size() - 2) {
        return std::nullopt;
    }
    const std::string& area = parts[depth + 1];
    if (winner->scope == "root" && area == "__root__") {
        return std::nullopt;
    }
    return winner->path + "/" + area;
}

std::string test_types_path(const engine::NativeRuleContext& context) {
    const std::size_t slash = context.path.rfind('/');
    if (slash == std::string::npos) {
        // A file at the top of the project: its neighbour is named relative to the same top.
        return "_test_types.py";
    }
    return context.path.substr(0, slash + 1) + "_test_types.py";
}

}  // namespace tovra::native::rules::questions
