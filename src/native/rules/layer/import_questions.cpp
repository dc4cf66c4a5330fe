/*
 * Turns module paths into questions about the project's files and reads the answers. A target's
 * first component selects a configured root, the target is placed beside that root's folder as a
 * file path, and the query is put to the rule context. Callers must handle the missing query that
 * results when no root matches. The test for private main entries works on the path alone and asks
 * nothing.
 */
#include "native/rules/layer/import_questions.hpp"

#include "native/rules/layer/ownership.hpp"

namespace tovra::native::rules::layer {
namespace {

std::string_view last_segment(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folder holding the root followed by the target's components; a root without a parent
// folder gives a path relative to the project, never one from the file system's top.
std::string under_root_parent(const engine::ConfiguredRoot& root, const ModulePath& target) {
    // The target already begins with the root's own folder name, so only the parent is taken from
    // the root: "src/pkg" with pkg.a.b gives "src/pkg/a/b", not "src/pkg/pkg/a/b".
    const std::size_t slash = root.path.rfind('/');
    std::string path;
    if (slash != std::string::npos) {
        path.assign(root.path, 0, slash);
        path += '/';
    }
    path += joined(target, "/");
    return path;
}

}  // namespace

const engine::ConfiguredRoot* runtime_root(std::span<const engine::ConfiguredRoot> roots,
                                           const ModulePath& target) {
    // front() below needs at least one component.
    if (target.empty()) {
        return nullptr;
    }
    for (const auto& root : roots) {
        // Several roots may end in the same folder name; the order of the configuration then
        // decides.
        if (root.scope == "root" && last_segment(root.path) == target.front()) {
            return &root;
        }
    }
    return nullptr;
}

std::optional<engine::NativeProjectQuery> package_query(
    std::span<const engine::ConfiguredRoot> roots, const ModulePath& target) {
    const engine::ConfiguredRoot* root = runtime_root(roots, target);
    if (root == nullptr) {
        return std::nullopt;
    }
    return engine::NativeProjectQuery{"exists", under_root_parent(*root, target) + "/__init__.py",
                                      ""};
}

std::optional<engine::NativeProjectQuery> module_file_query(
    std::span<const engine::ConfiguredRoot> roots, const ModulePath& candidate) {
    const engine::ConfiguredRoot* root = runtime_root(roots, candidate);
    if (root == nullptr) {
        return std::nullopt;
    }
    return engine::NativeProjectQuery{"is_file", under_root_parent(*root, candidate) + ".py", ""};
}

bool is_private_main_entry(const ModulePath& candidate) {
    const Ownership ownership = classify(candidate, false);
    // The role folder itself, such as pkg.billing.main, has an empty remainder; stopping here also
    // keeps back() below valid.
    if (ownership.role != "main" || ownership.remainder.empty()) {
        return false;
    }
    // Only the last component counts: pkg.billing.main.jobs._run is private,
    // pkg.billing.main._jobs.run is not.
    const std::string& name = ownership.remainder.back();
    return name.starts_with('_') && !name.starts_with("__");
}

bool observed_bool(const engine::NativeRuleContext& context,
                   const engine::NativeProjectQuery& query) {
    return engine::is_true_answer(context.observation(query));
}

}  // namespace tovra::native::rules::layer
