/*
 * Decides whether the entry at the database path may be replaced, going from cheap checks to
 * costly ones: the entry's type, its size, its first bytes, and at last its content as a database.
 * The device and inode seen at the first look identify the file through all later steps. Since
 * each step opens or looks up the name again, a file that no longer matches that identity is
 * refused instead of judged.
 */
#include "memory/engine/publication/detail/publication_target.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "memory/engine/publication/detail/database_content.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using Kind = PublicationTarget::Kind;

constexpr char kHeader[] = "SQLite format 3";  // with its terminating NUL: 16 bytes

constexpr const char* kChanged = "a file that changed while it was inspected";

PublicationTarget owned(FileIdentity identity) {
    return {Kind::owned, identity, {}};
}

PublicationTarget foreign(std::string_view what) {
    return {Kind::foreign, {}, "refusing to replace " + std::string(what)};
}

// Expects the mode of an entry that is not a regular file; what the tests leave over is a
// character or block device.
const char* entry_kind(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a device";
}

// Whether the regular file begins with SQLite's header; nothing when it is no longer the file
// that was looked at. A failure to open or read it is the error number.
struct Header {
    bool same_file = false;
    bool sqlite = false;
    int error = 0;
};

Header read_header(const DatabaseFolder& folder, const std::string& name, FileIdentity identity) {
    // The name may have come to mean something else since it was looked at. `O_NONBLOCK` keeps the
    // open from waiting for a writer if it is now a FIFO, and `O_NOFOLLOW` makes it fail on a
    // symbolic link.
    const int fd = ::openat(folder.descriptor(), name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {false, false, errno};
    }
    Header header;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        header.error = errno;
    } else if (FileIdentity{status.st_dev, status.st_ino} == identity) {
        header.same_file = true;
        char bytes[sizeof kHeader] = {};
        // A file shorter than the 16 bytes gives a short read and so does not count as SQLite.
        header.sqlite = ::pread(fd, bytes, sizeof bytes, 0) == sizeof bytes &&
                        std::memcmp(bytes, kHeader, sizeof bytes) == 0;
    }
    ::close(fd);
    return header;
}

// `stat` follows symbolic links, so this compares the file the path finally reaches, which is the
// one a reader of that path would open.
bool names_file(const std::string& path, FileIdentity identity) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 &&
           FileIdentity{status.st_dev, status.st_ino} == identity;
}

// The verdict on an SQLite file, read through its path, which must reach the very file that the
// folder holds under its name before and after the reading.
PublicationTarget judge_database(const DatabaseFolder& folder, const std::string& name,
                                 FileIdentity identity) {
    std::error_code error;
    // The content is read by path and not through the folder's descriptor, so the path has to be
    // shown to lead to the same file.
    const std::string absolute = std::filesystem::absolute(folder.path_of(name), error).native();
    if (error || !names_file(absolute, identity)) {
        return foreign(kChanged);
    }
    const DatabaseContent content = identify_database(absolute);
    const auto still = folder.identity(name);
    // The verdict holds only for the file that was read. A lookup that fails here also counts as a
    // change, not as an I/O error.
    if (!still || still.value() != identity || !names_file(absolute, identity)) {
        return foreign(kChanged);
    }
    switch (content) {
        case DatabaseContent::memory_index:
        case DatabaseContent::nothing:
            return owned(identity);
        case DatabaseContent::foreign:
            return foreign("an SQLite database that is not a memory index");
        // Leaves the switch for the refusal below: a database whose owner cannot be told stays
        // where it is.
        case DatabaseContent::unreadable:
            break;
    }
    return foreign("an SQLite database that could not be read");
}

}  // namespace

Result<PublicationTarget> inspect_target(const DatabaseFolder& folder, const std::string& name,
                                         const std::string& database_path) {
    struct stat status {};
    if (::fstatat(folder.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only a missing entry yields the default target, whose kind is `absent`; other errors say
        // nothing about what stands there and are returned as failures.
        if (errno == ENOENT) {
            return PublicationTarget{};
        }
        return failure(MemoryIndexError::io(kPublish, database_path, errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return foreign(entry_kind(status.st_mode));
    }
    const FileIdentity identity{status.st_dev, status.st_ino};
    // Settled before the header is read, because an empty file has no header and would be refused
    // as not being an index.
    if (status.st_size == 0) {
        return owned(identity);
    }
    const Header header = read_header(folder, name, identity);
    if (header.error != 0) {
        return failure(MemoryIndexError::io(kPublish, database_path, header.error));
    }
    if (!header.same_file) {
        return foreign(kChanged);
    }
    if (!header.sqlite) {
        return foreign("a file that is not a memory index");
    }
    return judge_database(folder, name, identity);
}

}  // namespace tovra::memory::engine::publication::detail
