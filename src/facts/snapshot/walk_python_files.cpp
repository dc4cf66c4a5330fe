/*
 * Walks the roots one after another and keeps entries by the end of their name alone. For each
 * root, one WalkedPaths object serves the whole walk, giving an entry's canonical path first and
 * then the parts that depend on it.
 */
#include "facts/snapshot/walk_python_files.hpp"

#include <string_view>

#include "facts/snapshot/detail/walked_paths.hpp"
#include "platform/files/walk_tree.hpp"

namespace tovra::facts::snapshot {
namespace {

namespace files = platform::files;

bool is_python_name(std::string_view name) {
    // The size test keeps the unsigned subtraction from wrapping on names shorter than three
    // bytes.
    return name.size() >= 3 && name.substr(name.size() - 3) == ".py";
}

}  // namespace

std::vector<std::vector<WalkedEntry>> walk_python_files(const std::vector<std::string>& roots) {
    std::vector<std::vector<WalkedEntry>> walked;
    walked.reserve(roots.size());
    for (const auto& root : roots) {
        walked.push_back(walked_root(root));
    }
    return walked;
}

std::vector<WalkedEntry> walked_root(const std::string& root) {
    std::vector<WalkedEntry> entries;
    const detail::WalkedPaths paths(root);
    files::walk_tree(root, [&](const files::TreeEntry& entry) {
        if (!is_python_name(entry.name)) {
            return;
        }
        WalkedEntry walked{std::string(entry.path), paths.canonical_path(entry), std::nullopt};
        // An entry that cannot be resolved is still listed, with both optional fields absent.
        if (walked.canonical_path) {
            walked.relative_parts = paths.relative_parts(entry, *walked.canonical_path);
        }
        entries.push_back(std::move(walked));
    });
    return entries;
}

}  // namespace tovra::facts::snapshot
