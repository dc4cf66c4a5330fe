/*
 * Moves an entry to a new name without overwriting what is there, reporting failure as an error
 * number. The kernel's atomic no-replace rename is tried first; when it is not supported, the new
 * name is reserved with an empty entry that an ordinary rename then replaces.
 */
#include "platform/files/detail/renaming.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tovra::platform::files::detail {
namespace {

// Creates an empty entry of the source's kind at the new name, exclusively.
int claim(int to, const char* new_name, bool directory) noexcept {
    // The kinds must match: a directory can only replace an empty directory, and anything else
    // cannot replace a directory.
    if (directory) {
        return ::mkdirat(to, new_name, 0700) == 0 ? 0 : errno;
    }
    const int fd =
        ::openat(to, new_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

}  // namespace

int rename_without_replacing(int from, const char* name, int to, const char* new_name) noexcept {
    if (::renameat2(from, name, to, new_name, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    const int error = errno;
    // EINVAL: the file system has no no-replace rename; ENOSYS: neither has the kernel.
    if (error == EINVAL || error == ENOSYS) {
        // EINVAL also comes from moving a directory below itself; the plain rename then fails the
        // same way and the claim is removed.
        return rename_claiming_destination(from, name, to, new_name);
    }
    return error;
}

int rename_claiming_destination(int from, const char* name, int to, const char* new_name) noexcept {
    struct stat source {};
    if (::fstatat(from, name, &source, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    const bool directory = S_ISDIR(source.st_mode);
    if (const int error = claim(to, new_name, directory); error != 0) {
        return error;
    }
    if (::renameat(from, name, to, new_name) == 0) {
        return 0;
    }
    // Saved first, because unlinkat may overwrite errno.
    const int error = errno;
    ::unlinkat(to, new_name, directory ? AT_REMOVEDIR : 0);
    return error;
}

}  // namespace tovra::platform::files::detail
