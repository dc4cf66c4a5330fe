/*
 * Groups documents by repository root and folder, so that many files can be read through few
 * directory handles. The constructor opens the roots and numbers the folders, open fills in the
 * handle of one folder, and read uses that handle, so every folder must be opened before its
 * documents are read. Calls of open for different numbers only read the roots and write their own
 * Folder entry.
 */
#include "memory/corpus/detail/reading.hpp"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/files/read_file.hpp"

namespace tovra::memory::corpus::detail {
namespace {

namespace files = platform::files;

constexpr std::size_t kNoFolder = static_cast<std::size_t>(-1);

// The repository root that discovery joined the document's relative path to; nothing when the
// file-system path is not of that form (a record made by hand).
std::optional<std::string_view> repository_root(const source::DiscoveredDocument& document) {
    // For "/r/a/b.md" and "a/b.md" the sizes are 9 and 6, so the character at 9 - 6 - 1 = 2 must
    // be "/", and the root is "/r". The size comparison comes first because it keeps that index
    // from wrapping below zero.
    const std::string_view path = document.filesystem_path;
    const std::string_view relative = document.repository_relative_path;
    if (relative.empty() || path.size() <= relative.size() || !path.ends_with(relative) ||
        path[path.size() - relative.size() - 1] != '/') {
        return std::nullopt;
    }
    const std::string_view root = path.substr(0, path.size() - relative.size() - 1);
    // A document directly under the file-system root, such as "/b.md" with "b.md", leaves an empty
    // prefix, which stands for "/".
    return root.empty() ? std::string_view("/") : root;
}

}  // namespace

DocumentFolders::DocumentFolders(std::span<const source::DiscoveredDocument> documents) {
    folder_of_.reserve(documents.size());
    std::unordered_map<std::string, std::size_t> numbers;
    // The keys are views into the documents' own path strings, which stay in place while the
    // constructor runs.
    std::unordered_map<std::string_view, std::size_t> root_numbers;
    for (const source::DiscoveredDocument& document : documents) {
        const auto root = repository_root(document);
        if (!root) {
            folder_of_.push_back(kNoFolder);
            continue;
        }
        const auto [root_at, new_root] = root_numbers.try_emplace(*root, roots_.size());
        if (new_root) {
            auto opened = files::Directory::open(std::string(*root));
            // A root that fails to open still takes its slot, so the numbers stay aligned with
            // roots_; its documents later read as nothing.
            roots_.push_back(opened ? std::optional(std::move(opened).value()) : std::nullopt);
        }
        const std::string_view relative = document.repository_relative_path;
        const std::size_t slash = relative.rfind('/');
        const std::string_view below =
            slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
        std::string key(*root);
        // The separator cannot occur in a path and keeps pairs apart: without it, root "/r" with
        // folder "ab" and root "/ra" with folder "b" would share a key.
        key.push_back('\0');
        key.append(below);
        const auto [at, added] = numbers.try_emplace(std::move(key), folders_.size());
        if (added) {
            folders_.push_back(Folder{root_at->second, std::string(below), std::nullopt});
        }
        folder_of_.push_back(at->second);
    }
}

void DocumentFolders::open(std::size_t folder) {
    Folder& opened = folders_[folder];
    const auto& root = roots_[opened.root];
    if (!root) {
        return;
    }
    auto directory = root->open_directory_below(opened.below);
    if (directory) {
        opened.directory.emplace(std::move(directory).value());
    }
}

std::optional<std::string> DocumentFolders::read(std::size_t position,
                                                 const source::DiscoveredDocument& document) const {
    const std::size_t folder = folder_of_[position];
    // Without a known root there is no folder handle to go through, so the full path is read
    // directly.
    if (folder == kNoFolder) {
        return files::read_regular_file(document.filesystem_path, files::Links::refuse);
    }
    const auto& directory = folders_[folder].directory;
    if (!directory) {
        return std::nullopt;
    }
    const std::string_view relative = document.repository_relative_path;
    const std::size_t slash = relative.rfind('/');
    // The handle already stands for the folder, so only the last name is passed: "b.md" for
    // "a/b.md".
    auto content = directory->read_regular_file(
        std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1)));
    if (!content) {
        return std::nullopt;
    }
    return std::move(content).value().bytes;
}

}  // namespace tovra::memory::corpus::detail
