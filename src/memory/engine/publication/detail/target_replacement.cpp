/*
 * Moves a finished temporary file to its final name without losing an entry that is not
 * publication's own. `put_in_place` inspects the name first: a free name is taken by a rename that
 * refuses to overwrite, an owned file goes to `replace_owned`, and the rest is refused. As the
 * entry can change between inspection and rename, `replace_owned` swaps the two names and checks
 * the file's identity afterwards. Names are resolved against the folder's descriptor, while
 * `database_path` serves only for inspection and error messages.
 */
#include "memory/engine/publication/detail/target_replacement.hpp"

#include <stdio.h>

#include <cerrno>

#include "memory/engine/publication/detail/publication_target.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

constexpr const char* kReplacedFileChanged =
    "refusing to replace a file that changed while it was inspected";

platform::result::Failure<MemoryIndexError> refuse(const std::string& database_path,
                                                   std::string reason) {
    return failure(MemoryIndexError::io(kPublish, database_path, std::move(reason)));
}

// Moves the temporary file to the free name; EEXIST when something took the name meanwhile.
int move_to_free_name(const DatabaseFolder& folder, const std::string& temporary,
                      const std::string& name) {
    const int fd = folder.descriptor();
    if (::renameat2(fd, temporary.c_str(), fd, name.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Saved at once, since a later call may overwrite `errno`.
    const int error = errno;
    // EINVAL: the file system has no no-replace rename; ENOSYS: neither has the kernel.
    if (error == EINVAL || error == ENOSYS) {
        return ::renameat(fd, temporary.c_str(), fd, name.c_str()) == 0 ? 0 : errno;
    }
    return error;
}

}  // namespace

Result<void> replace_owned(const DatabaseFolder& folder, const std::string& temporary,
                           const std::string& name, FileIdentity owned,
                           const std::string& database_path, bool& displaced) {
    const int fd = folder.descriptor();
    if (::renameat2(fd, temporary.c_str(), fd, name.c_str(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        // Only a missing exchange leads to the fallback; any other error, such as ENOENT when the
        // name has vanished, ends here with both entries where they were.
        if (error != EINVAL && error != ENOSYS) {
            return failure(MemoryIndexError::io(kPublish, database_path, error));
        }
        // No exchange on this file system: a rename right after the last look.
        const auto current = folder.identity(name);
        // A look that fails counts as a change, so nothing is replaced on an unknown identity.
        if (!current || current.value() != owned) {
            return refuse(database_path, kReplacedFileChanged);
        }
        if (::renameat(fd, temporary.c_str(), fd, name.c_str()) != 0) {
            return failure(MemoryIndexError::io(kPublish, database_path, errno));
        }
        // The rename used up the temporary name, so no old file is left to remove.
        return {};
    }
    // After the swap the temporary name holds what stood at the name, so that is where the judged
    // file's identity is looked for.
    const auto swapped = folder.identity(temporary);
    if (!swapped || swapped.value() != owned) {
        // Swaps the unexpected entry back. `displaced` becomes true only if this second swap
        // fails, leaving that entry under the temporary name; no other path assigns it, so the
        // caller has to start it at false.
        displaced = ::renameat2(fd, temporary.c_str(), fd, name.c_str(), RENAME_EXCHANGE) != 0;
        return refuse(database_path, kReplacedFileChanged);
    }
    folder.remove_in_background(temporary);
    return {};
}

Result<void> put_in_place(const DatabaseFolder& folder, const std::string& temporary,
                          const std::string& name, const std::string& database_path,
                          bool& displaced) {
    auto target = inspect_target(folder, name, database_path);
    // A failed inspection skips this block and is reported below.
    if (target && target.value().kind == PublicationTarget::Kind::absent) {
        const int error = move_to_free_name(folder, temporary, name);
        // Anything but EEXIST settles the matter, success (0) included; only a name taken in
        // between goes on to a second inspection.
        if (error != EEXIST) {
            return error == 0 ? Result<void>()
                              : failure(MemoryIndexError::io(kPublish, database_path, error));
        }
        // Something took the name meanwhile: it is judged like anything found there.
        target = inspect_target(folder, name, database_path);
    }
    if (!target) {
        return failure(std::move(target).error());
    }
    switch (target.value().kind) {
        // Met only on the second inspection: the entry that caused EEXIST is gone again. It is
        // refused rather than tried anew, so there is at most one repeat.
        case PublicationTarget::Kind::absent:
            return refuse(database_path,
                          "refusing to replace an entry that changed while it "
                          "was inspected");
        case PublicationTarget::Kind::foreign:
            return refuse(database_path, std::move(target.value().refusal));
        case PublicationTarget::Kind::owned:
            break;
    }
    return replace_owned(folder, temporary, name, target.value().identity, database_path,
                         displaced);
}

}  // namespace tovra::memory::engine::publication::detail
