/*
 * Translates what the stat calls report into the module's own types, status_of using type_of for
 * the kind of entry. Sockets, FIFOs and devices all become EntryType::other.
 */
#include "platform/files/detail/status.hpp"

namespace tovra::platform::files::detail {

EntryType type_of(mode_t mode) {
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

FileStatus status_of(const struct stat& status) {
    FileStatus result;
    result.type = type_of(status.st_mode);
    result.device = status.st_dev;
    result.inode = status.st_ino;
    // A negative size becomes 0, as the cast would turn -1 into 2^64 - 1.
    result.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    result.modified = {status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    result.changed = {status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
    return result;
}

}  // namespace tovra::platform::files::detail
