/*
 * Publishes a memory index so that the target path holds either its old file or the complete new
 * one. publish makes the folder and an empty temporary file in it, lets the build callback fill
 * that file, and move_into_place then renames it over the target. When the build or the move
 * fails, cleanup_files removes the temporary files, while RemovedOnUnwind covers exceptions.
 * publish_discovery supplies the streaming build as the callback.
 */
#include "memory/engine/detail/publication/publishing.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <span>
#include <system_error>

#include "memory/engine/detail/publication/foreign_database.hpp"
#include "memory/engine/detail/publication/index_files.hpp"
#include "memory/engine/detail/publication/streaming.hpp"

namespace tovra::memory::engine::detail::publication {
namespace {

constexpr std::string_view kPublish = "publish memory index";

// The temporary file and the files SQLite could have made beside it, in removal order.
struct TemporaryFiles {
    // The main file must stay at index 0, as file() and sidecars() rely on it.
    std::array<std::string, 4> paths;

    explicit TemporaryFiles(const std::string& temporary)
        : paths{temporary, sidecar_path(temporary, "-journal"), sidecar_path(temporary, "-wal"),
                sidecar_path(temporary, "-shm")} {}

    const std::string& file() const { return paths[0]; }
    std::span<const std::string> sidecars() const { return std::span(paths).subspan(1); }
};

// Removes the temporary files when an exception leaves publication (the error paths remove them
// themselves, reporting what could not be removed).
class RemovedOnUnwind {
  public:
    // Remembers how many exceptions are already in flight, so that a publish called during another
    // unwinding is not taken for a failing one: with 1 at the start, it takes 2 to trigger the
    // removal.
    explicit RemovedOnUnwind(const TemporaryFiles& files)
        : files_(files), exceptions_(std::uncaught_exceptions()) {}
    RemovedOnUnwind(const RemovedOnUnwind&) = delete;
    RemovedOnUnwind& operator=(const RemovedOnUnwind&) = delete;
    ~RemovedOnUnwind() {
        if (std::uncaught_exceptions() > exceptions_) {
            for (const std::string& path : files_.paths) {
                remove_file(path);
            }
        }
    }

  private:
    // A reference, so the TemporaryFiles must outlive the guard; publish declares it first, and it
    // is therefore destroyed later.
    const TemporaryFiles& files_;
    int exceptions_;
};

Result<void> create_folder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return failure(MemoryIndexError::io("create database directory", folder, error.value()));
    }
    return {};
}

// Moves the complete temporary file over the target: sidecars gone, content on the disk, the
// target not a database of someone else's.
Result<void> move_into_place(const TemporaryFiles& files, const std::string& database_path,
                             const std::string& folder) {
    // A sidecar does not follow the rename and would stay behind under the temporary name.
    for (const std::string& sidecar : files.sidecars()) {
        if (!remove_file(sidecar)) {
            const int code = errno;
            return failure(MemoryIndexError::io("remove temporary SQLite sidecar", sidecar, code));
        }
    }
    // Flushed before the rename, or a crash could leave the target name on content that had not
    // reached the disk.
    if (const int error = flush_file(files.file()); error != 0) {
        return failure(MemoryIndexError::io("flush temporary memory index", files.file(), error));
    }
    // rename replaces an existing file without asking, so the refusal has to come before it.
    if (is_foreign_database(database_path)) {
        return failure(MemoryIndexError::io(
            kPublish, database_path,
            "refusing to replace an SQLite database that is not a memory index"));
    }
    // Both names lie in one folder, which lets rename swap the file in atomically.
    if (std::rename(files.file().c_str(), database_path.c_str()) != 0) {
        const int code = errno;
        return failure(MemoryIndexError::io(kPublish, database_path, code));
    }
    flush_folder(folder);
    return {};
}

}  // namespace

Result<PublicationResult> publish(const std::string& database_path, const IndexBuild& build) {
    const auto location = database_location(database_path);
    if (!location) {
        return failure(MemoryIndexError::database_path_without_file_name(database_path));
    }
    // The system calls take C strings and would stop at the NUL, working on a shorter path than
    // the one asked for.
    if (database_path.find('\0') != std::string::npos) {
        return failure(MemoryIndexError::io("create database directory", location->folder, EINVAL));
    }
    if (auto created = create_folder(location->folder); !created) {
        return failure(std::move(created).error());
    }
    auto temporary = create_temporary_file(location->folder);
    if (!temporary) {
        return failure(std::move(temporary).error());
    }
    const TemporaryFiles files(temporary.value());
    const RemovedOnUnwind guard(files);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(files.file(), error);
    if (error) {
        return failure(cleanup_files(
            MemoryIndexError::io("create temporary memory index", location->folder, error.value()),
            files.paths));
    }
    auto built = build(absolute.native());
    if (!built) {
        return failure(cleanup_files(std::move(built).error(), files.paths));
    }
    // Not an error: the caller still gets the build's result, and the target is left as it was.
    if (!built.value().published) {
        if (!remove_file(files.file())) {
            const int code = errno;
            return failure(MemoryIndexError::io("remove invalid memory index", files.file(), code));
        }
        return std::move(built).value();
    }
    if (auto moved = move_into_place(files, database_path, location->folder); !moved) {
        return failure(cleanup_files(std::move(moved).error(), files.paths));
    }
    return std::move(built).value();
}

Result<PublicationResult> publish_discovery(source::DiscoveryResult discovery,
                                            const std::string& database_path, bool check) {
    // The build moves the discovery out, which works because publish calls it at most once, and
    // before returning.
    return publish(database_path, [&discovery, check](const std::string& temporary_path) {
        return streaming::build(std::move(discovery), temporary_path, check);
    });
}

}  // namespace tovra::memory::engine::detail::publication
