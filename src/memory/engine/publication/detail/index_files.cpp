/*
 * Splits a database path into folder and file name, and removes files that a build or a replaced
 * database left behind. The two removing functions work on names inside an already opened
 * `DatabaseFolder`. One folds each failure into the error it hands back, the other reports nothing
 * and removes a journal or log only after looking at its content.
 */
#include "memory/engine/publication/detail/index_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace tovra::memory::engine::publication::detail {
namespace {

// The first bytes of a rollback journal, and of a write-ahead log (either byte order flag).
constexpr std::array<unsigned char, 8> kJournalMagic = {0xd9, 0xd5, 0x05, 0xf9,
                                                        0x20, 0xa1, 0x63, 0xd7};
constexpr std::array<unsigned char, 3> kWalMagic = {0x37, 0x7f, 0x06};

// Whether the entry is a regular file that is empty or begins with the magic bytes.
template <std::size_t N>
bool holds_sqlite_sidecar(const DatabaseFolder& folder, const std::string& name,
                          const std::array<unsigned char, N>& magic) {
    // A symbolic link fails to open here, and a FIFO does not block the open while it has no
    // writer.
    const int fd = ::openat(folder.descriptor(), name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    std::array<unsigned char, N> bytes{};
    // The type is checked on the open descriptor, before any read. An empty file counts without
    // reading; a file of 5 bytes tested against 8 magic bytes gives a short read and does not
    // count.
    const bool sidecar =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_size == 0 ||
         (::pread(fd, bytes.data(), N, 0) == static_cast<ssize_t>(N) && bytes == magic));
    ::close(fd);
    return sidecar;
}

}  // namespace

std::optional<DatabaseLocation> database_location(const std::string& database_path) {
    const std::size_t slash = database_path.rfind('/');
    std::string file_name =
        slash == std::string::npos ? database_path : database_path.substr(slash + 1);
    if (file_name.empty() || file_name == "." || file_name == "..") {
        return std::nullopt;
    }
    // "/a.db" has its slash at 0, where the substring would be empty, so the root is named
    // outright; "x/a.db" gives "x".
    std::string folder = slash == std::string::npos ? std::string(".")
                         : slash == 0               ? std::string("/")
                                                    : database_path.substr(0, slash);
    return DatabaseLocation{std::move(folder), std::move(file_name)};
}

std::string sidecar_path(const std::string& path, std::string_view suffix) {
    std::string sidecar = path;
    sidecar.append(suffix);
    return sidecar;
}

MemoryIndexError cleanup_files(MemoryIndexError error, const DatabaseFolder& folder,
                               std::span<const std::string> names) {
    for (const std::string& name : names) {
        if (!folder.remove(name)) {
            // Read at once, because building the path and the new error could change `errno`.
            const int code = errno;
            error = MemoryIndexError::cleanup_failed(std::move(error), folder.path_of(name), code);
        }
    }
    return error;
}

void remove_stale_sidecars(const DatabaseFolder& folder, const std::string& name) noexcept {
    try {
        const std::array<std::string, 3> sidecars = {
            sidecar_path(name, "-journal"), sidecar_path(name, "-wal"), sidecar_path(name, "-shm")};
        if (holds_sqlite_sidecar(folder, sidecars[0], kJournalMagic)) {
            folder.remove(sidecars[0]);
        }
        if (holds_sqlite_sidecar(folder, sidecars[1], kWalMagic)) {
            folder.remove(sidecars[1]);
            struct stat status {};
            // The shared-memory file is not checked by content: it goes only along with a
            // recognised log, and only when the entry itself is a regular file, not a link to one.
            if (::fstatat(folder.descriptor(), sidecars[2].c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
                    0 &&
                S_ISREG(status.st_mode)) {
                folder.remove(sidecars[2]);
            }
        }
    } catch (...) {
    }
}

}  // namespace tovra::memory::engine::publication::detail
