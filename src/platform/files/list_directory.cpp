#include "platform/files/list_directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovra::platform::files {
namespace {

// Closes the directory stream (and with it its descriptor) on every path out.
class DirectoryStream {
  public:
    explicit DirectoryStream(DIR* stream) : stream_(stream) {}
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream() {
        if (stream_ != nullptr) {
            ::closedir(stream_);
        }
    }
    DIR* get() const { return stream_; }

  private:
    DIR* stream_;
};

std::optional<EntryType> type_from_mode(mode_t mode) {
    if (S_ISDIR(mode)) {
        return EntryType::directory;
    }
    if (S_ISREG(mode)) {
        return EntryType::regular;
    }
    if (S_ISLNK(mode)) {
        return EntryType::symlink;
    }
    return EntryType::other;
}

// The entry's type from the listing itself, or from its link metadata when the file system does
// not say; nothing when the entry can no longer be found.
std::optional<EntryType> entry_type(int directory, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR:
            return EntryType::directory;
        case DT_REG:
            return EntryType::regular;
        case DT_LNK:
            return EntryType::symlink;
        case DT_UNKNOWN:
            break;
        default:
            return EntryType::other;
    }
    struct stat status {};
    if (::fstatat(directory, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return type_from_mode(status.st_mode);
}

bool is_dot_or_dot_dot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

std::optional<std::vector<DirectoryEntry>> list_directory(const std::string& path, Links links) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
    if (links == Links::refuse) {
        flags |= O_NOFOLLOW;
    }
    const int descriptor = ::open(path.c_str(), flags);
    if (descriptor < 0) {
        return std::nullopt;
    }
    const DirectoryStream stream(::fdopendir(descriptor));
    if (stream.get() == nullptr) {
        ::close(descriptor);
        return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    for (;;) {
        const dirent* entry = ::readdir(stream.get());
        if (entry == nullptr) {
            break;  // the end, or an error: what was read so far stands
        }
        if (is_dot_or_dot_dot(entry->d_name)) {
            continue;
        }
        if (const auto type = entry_type(::dirfd(stream.get()), *entry)) {
            entries.push_back(DirectoryEntry{entry->d_name, *type});
        }
    }
    return entries;
}

std::string join_path(std::string_view directory, std::string_view name) {
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path.append(directory);
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    path.append(name);
    return path;
}

}  // namespace tovra::platform::files
