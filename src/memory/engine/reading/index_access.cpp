/*
 * Finds out whether an index file can be read as immutable or needs SQLite's locking, and lets the
 * caller check afterwards that the choice held. `locate` records a stamp of the file and then
 * looks for a journal or log beside it; `uri` turns the outcome into the open parameters that
 * `open_index` passes on. After the read, `unchanged` repeats both looks and compares with the
 * recorded stamp.
 */
#include "memory/engine/reading/index_access.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "memory/engine/errors.hpp"
#include "platform/sqlite/uri.hpp"

namespace tovra::memory::engine::reading {
namespace {

constexpr const char* kSidecars[] = {"-journal", "-wal"};

// `lstat` does not follow links, so even a dangling symbolic link under a journal's name counts as
// present.
bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

Result<IndexAccess> IndexAccess::locate(const std::string& path) {
    struct stat status {};
    // A NUL inside the string would end `c_str()` early, and `stat` would then examine a shorter
    // path than the caller named.
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        return failure(MemoryIndexError::index_not_found(path));
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return failure(MemoryIndexError::index_not_found(path));
    }
    // Stamped before the look for journals, so that a later write which alters size or times shows
    // up in `unchanged`, even if its journal is gone again by then.
    const Stamp stamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    IndexAccess access(absolute.native(), stamp, true);
    access.immutable_ = !access.journaled();
    return access;
}

std::string IndexAccess::uri() const {
    return platform::sqlite::file_uri(absolute_, immutable_ ? "mode=ro&immutable=1" : "mode=ro");
}

bool IndexAccess::journaled() const {
    for (const char* suffix : kSidecars) {
        if (exists(absolute_ + suffix)) {
            return true;
        }
    }
    return false;
}

bool IndexAccess::same(const Stamp& a, const Stamp& b) noexcept {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
           a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

bool IndexAccess::unchanged() const {
    struct stat status {};
    if (::stat(absolute_.c_str(), &status) != 0) {
        return false;
    }
    const Stamp now{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    return same(now, stamp_) && !journaled();
}

Result<ReadOnlyConnection> open_index(const std::string& uri, std::string_view operation,
                                      ReadControl control) {
    auto opened = ReadOnlyConnection::open(
        uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, std::move(control));
    if (!opened) {
        return sqlite_failure(operation, std::move(opened).error());
    }
    return std::move(opened).value();
}

}  // namespace tovra::memory::engine::reading
