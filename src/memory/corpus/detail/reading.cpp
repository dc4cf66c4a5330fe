#include "memory/corpus/detail/reading.hpp"

#include <string_view>
#include <utility>

#include "platform/files/directory.hpp"
#include "platform/files/read_file.hpp"

namespace tovra::memory::corpus::detail {
namespace {

namespace files = platform::files;

// The repository root that discovery joined the document's relative path to; nothing when the
// file-system path is not of that form (a record made by hand).
std::optional<std::string> repository_root(const source::DiscoveredDocument& document) {
    const std::string_view path = document.filesystem_path;
    const std::string_view relative = document.repository_relative_path;
    if (relative.empty() || path.size() <= relative.size() || !path.ends_with(relative) ||
        path[path.size() - relative.size() - 1] != '/') {
        return std::nullopt;
    }
    const std::string_view root = path.substr(0, path.size() - relative.size() - 1);
    return root.empty() ? std::string("/") : std::string(root);
}

}  // namespace

std::optional<std::string> read_discovered_document(const source::DiscoveredDocument& document) {
    const auto root = repository_root(document);
    if (!root) {
        return files::read_regular_file(document.filesystem_path, files::Links::refuse);
    }
    auto directory = files::Directory::open(*root);
    if (!directory) {
        return std::nullopt;
    }
    auto content = directory.value().read_regular_file_below(document.repository_relative_path);
    if (!content) {
        return std::nullopt;
    }
    return std::move(content).value().bytes;
}

}  // namespace tovra::memory::corpus::detail
