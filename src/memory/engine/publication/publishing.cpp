/*
 * Makes a temporary file in the target's folder, has a build callback fill it, then moves it over
 * the target or removes it. `publish` drives the whole sequence, and the two `publish_discovery`
 * overloads only supply the callback. The folder is opened once and its files are handled by name
 * inside it, while the build gets an absolute path. The file's device and inode, recorded before
 * the build and compared after it, tie these two views together. Errors travel back as `Result`
 * values, and a guard object covers exceptions.
 */
#include "memory/engine/publication/publishing.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <span>
#include <system_error>

#include "memory/corpus/load_discovered_memory_corpus.hpp"
#include "memory/engine/publication/detail/database_folder.hpp"
#include "memory/engine/publication/detail/index_files.hpp"
#include "memory/engine/publication/detail/publication_target.hpp"
#include "memory/engine/publication/detail/target_replacement.hpp"
#include "memory/engine/publication/index_build.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::memory::engine::publication {
namespace {

using detail::cleanup_files;
using detail::database_location;
using detail::DatabaseFolder;
using detail::FileIdentity;
using detail::kPublish;
using detail::put_in_place;
using detail::remove_stale_sidecars;
using detail::sidecar_path;


// The temporary file and the files SQLite could have made beside it, in removal order, by their
// names in the database folder.
struct TemporaryFiles {
    // Element 0 is the database file and the rest are its sidecars; `file()` and `sidecars()` both
    // rely on that order.
    std::array<std::string, 4> names;

    explicit TemporaryFiles(const std::string& temporary)
        : names{temporary, sidecar_path(temporary, "-journal"), sidecar_path(temporary, "-wal"),
                sidecar_path(temporary, "-shm")} {}

    const std::string& file() const { return names[0]; }
    // The span points into `names`, so it must not outlive this object.
    std::span<const std::string> sidecars() const { return std::span(names).subspan(1); }
};

// Removes the temporary files when an exception leaves publication (the error paths remove them
// themselves, reporting what could not be removed).
class RemovedOnUnwind {
  public:
    // Keeps the number of exceptions in flight at construction, so the destructor reacts only to a
    // newer one: 0 then and 1 at destruction removes the files, while 1 at both is a normal exit
    // and removes nothing. Folder and files are held by reference and must be declared before the
    // guard.
    RemovedOnUnwind(const DatabaseFolder& folder, const TemporaryFiles& files)
        : folder_(folder), files_(files), exceptions_(std::uncaught_exceptions()) {}
    RemovedOnUnwind(const RemovedOnUnwind&) = delete;
    RemovedOnUnwind& operator=(const RemovedOnUnwind&) = delete;
    ~RemovedOnUnwind() {
        if (std::uncaught_exceptions() > exceptions_) {
            for (const std::string& name : files_.names) {
                // The outcome is dropped because a destructor running during unwinding has no way
                // to return an error.
                folder_.remove(name);
            }
        }
    }

  private:
    const DatabaseFolder& folder_;
    const TemporaryFiles& files_;
    int exceptions_;
};

// Missing parent folders are created too, and a folder that already exists is no error. Both steps
// report the same operation name, so only the code tells them apart.
Result<DatabaseFolder> open_folder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return failure(MemoryIndexError::io("create database directory", folder, error.value()));
    }
    auto opened = DatabaseFolder::open(folder);
    if (!opened) {
        return failure(MemoryIndexError::io("create database directory", folder, opened.error()));
    }
    return std::move(opened).value();
}

// For refusals where no system call failed: the error carries a text reason in place of an errno
// code.
platform::result::Failure<MemoryIndexError> refuse(const std::string& database_path,
                                                   std::string reason) {
    return failure(MemoryIndexError::io(kPublish, database_path, std::move(reason)));
}

// Moves the complete temporary file over the target: sidecars gone, content on the disk, the
// target publication's to replace.
Result<void> move_into_place(const DatabaseFolder& folder, const TemporaryFiles& files,
                             const std::string& name, const std::string& database_path,
                             bool& displaced) {
    // SQLite finds sidecars by the database's name, so any left here would be cut off from the
    // file once it is renamed.
    for (const std::string& sidecar : files.sidecars()) {
        if (!folder.remove(sidecar)) {
            // Saved first, since building the path and the error could overwrite errno.
            const int code = errno;
            return failure(MemoryIndexError::io("remove temporary SQLite sidecar",
                                                folder.path_of(sidecar), code));
        }
    }
    // Must come before the rename; otherwise a crash could leave the target's name on a file whose
    // content never reached the disk.
    if (const int error = folder.flush_file(files.file()); error != 0) {
        return failure(MemoryIndexError::io("flush temporary memory index",
                                            folder.path_of(files.file()), error));
    }
    if (auto placed = put_in_place(folder, files.file(), name, database_path, displaced); !placed) {
        return placed;
    }
    // The new file already holds the target's name here, so the outcome of these last two steps
    // does not turn the publication into a failure.
    remove_stale_sidecars(folder, name);
    folder.flush();
    return {};
}

// Whether the temporary file that the build wrote through its path is still the one made in the
// folder, and still lies at that path.
bool still_ours(const DatabaseFolder& folder, const std::string& name, FileIdentity made,
                const std::string& absolute) {
    // Looks the file up twice, by name in the opened folder and by path from scratch. If the
    // folder were moved away during the build and another put at its path, the first lookup would
    // still match but the second would not. A lookup that fails counts as no match.
    const auto current = folder.identity(name);
    struct stat status {};
    return current && current.value() == made && ::stat(absolute.c_str(), &status) == 0 &&
           FileIdentity{status.st_dev, status.st_ino} == made;
}

// Puts the built temporary file in place, or removes it and its sidecars when that fails.
Result<void> publish_file(const DatabaseFolder& folder, const TemporaryFiles& files,
                          FileIdentity made, const std::string& absolute, const std::string& name,
                          const std::string& database_path) {
    // Stays false when the identity check refuses, so that failure still cleans up.
    bool displaced = false;
    auto moved = still_ours(folder, files.file(), made, absolute)
                     ? move_into_place(folder, files, name, database_path, displaced)
                     : refuse(database_path,
                              "the temporary memory index was replaced while it "
                              "was built");
    // With `displaced` set, the error is passed on as it is and no file is removed.
    if (!moved && !displaced) {
        return failure(cleanup_files(std::move(moved).error(), folder, files.names));
    }
    return moved;
}

}  // namespace

// Calls `build` at most once, which the callbacks below rely on because they move their discovery
// out. Returns before the temporary file exists need no cleanup.
Result<PublicationResult> publish(const std::string& database_path, const IndexBuild& build) {
    const auto location = database_location(database_path);
    if (!location) {
        return failure(MemoryIndexError::database_path_without_file_name(database_path));
    }
    // A `std::string` can hold a NUL but system calls stop at it, so "a\0b" would otherwise act on
    // "a".
    if (database_path.find('\0') != std::string::npos) {
        return failure(MemoryIndexError::io("create database directory", location->folder, EINVAL));
    }
    auto opened = open_folder(location->folder);
    if (!opened) {
        return failure(std::move(opened).error());
    }
    // Refers into `opened`, which has to stay alive and unmoved until the end.
    const DatabaseFolder& folder = opened.value();
    auto temporary = folder.create_temporary_file();
    if (!temporary) {
        return failure(MemoryIndexError::io("create temporary memory index", location->folder,
                                            temporary.error()));
    }
    const TemporaryFiles files(temporary.value());
    const RemovedOnUnwind guard(folder, files);
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(folder.path_of(files.file()), error);
    // Taken before the build runs, as the reference for the later identity check.
    const auto made = folder.identity(files.file());
    if (error || !made) {
        // `made.error()` is read only when `error` is clear, in which case `made` is what failed.
        return failure(
            cleanup_files(MemoryIndexError::io("create temporary memory index", location->folder,
                                               error ? error.value() : made.error()),
                          folder, files.names));
    }
    auto built = build(absolute.native());
    if (!built) {
        return failure(cleanup_files(std::move(built).error(), folder, files.names));
    }
    // Not an error: the caller gets the build's result back with `published` false, and the target
    // is left untouched.
    if (!built.value().published) {
        if (!folder.remove(files.file())) {
            const int code = errno;
            return failure(MemoryIndexError::io("remove invalid memory index",
                                                folder.path_of(files.file()), code));
        }
        return std::move(built).value();
    }
    // An interrupted call publishes nothing: its build may have been cut short.
    platform::interruption::stop_on_poll();
    if (auto moved = publish_file(folder, files, made.value(), absolute.native(),
                                  location->file_name, database_path);
        !moved) {
        return failure(std::move(moved).error());
    }
    // Handed over only after the move succeeded, so a result marked published means the file is in
    // place.
    return std::move(built).value();
}

Result<PublicationResult> publish_discovery(source::DiscoveryResult discovery,
                                            const std::string& database_path, bool check) {
    // Capturing by reference is enough because `publish` runs the callback before it returns.
    return publish(database_path, [&discovery, check](const std::string& temporary_path) {
        return build_index(std::move(discovery), temporary_path, check);
    });
}

Result<PublicationResult> publish_discovery(source::PendingDiscovery discovery,
                                            const std::string& database_path, bool check) {
    return publish(database_path, [&discovery, check](const std::string& temporary_path) {
        // Only the records are moved out; the classifier stays in `discovery`, which outlives the
        // build that uses it by pointer. The loader is spelled out because the overload that
        // accepts a classifier requires one.
        return build_index(
            std::move(discovery.result), temporary_path, check,
            [](source::DiscoveryResult documents) {
                return corpus::load_discovered_memory_corpus(std::move(documents));
            },
            nullptr, &discovery.tracking);
    });
}

}  // namespace tovra::memory::engine::publication
