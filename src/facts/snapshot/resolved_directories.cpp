#include "facts/snapshot/resolved_directories.hpp"

#include <mutex>
#include <string_view>

#include "platform/files/path_status.hpp"

namespace tovra::facts::snapshot {

std::optional<std::string> ResolvedDirectories::canonical_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name =
        slash == std::string::npos ? std::string_view() : std::string_view(path).substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return platform::files::canonical_path(path);
    }
    auto directory = canonical_directory(slash == 0 ? std::string("/") : path.substr(0, slash));
    if (!directory) {
        // Its directory does not resolve, so neither does the path (a file standing for a
        // directory resolves, and is refused below like any path that goes through it).
        return std::nullopt;
    }
    std::string resolved = std::move(*directory);
    if (resolved.back() != '/') {
        resolved.push_back('/');
    }
    resolved.append(name);
    const auto status = platform::files::path_status(resolved, platform::files::Links::refuse);
    if (!status) {
        return std::nullopt;  // missing, or a directory on the way that is not one
    }
    if (status.value().type == platform::files::EntryType::symlink) {
        return platform::files::canonical_path(path);
    }
    return resolved;
}

std::optional<std::string> ResolvedDirectories::canonical_directory(const std::string& directory) {
    {
        const std::shared_lock lock(mutex_);
        if (const auto found = directories_.find(directory); found != directories_.end()) {
            return found->second;
        }
    }
    // Resolved without the lock; two threads that miss the same directory resolve it alike.
    auto canonical = canonical_path(directory);
    const std::unique_lock lock(mutex_);
    return directories_.try_emplace(directory, std::move(canonical)).first->second;
}

}  // namespace tovra::facts::snapshot
