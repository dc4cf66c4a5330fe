/*
 * Handles the files around an index on disk: splitting the database path, making the temporary
 * file, removing leftovers and flushing. The temporary file is created in the folder the caller
 * names, so that a rename within that folder can later put it in place. When removing or flushing
 * a file fails, the system's error number is kept for the caller, while flush_folder drops it.
 */
#include "memory/engine/detail/publication/index_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

namespace tovra::memory::engine::detail::publication {
namespace {

constexpr std::string_view kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 128;

std::string random_name(std::mt19937_64& random) {
    std::uniform_int_distribution<std::size_t> pick(0, kNameCharacters.size() - 1);
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i) {
        name.push_back(kNameCharacters[pick(random)]);
    }
    return name;
}

}  // namespace

std::optional<DatabaseLocation> database_location(const std::string& database_path) {
    const std::size_t slash = database_path.rfind('/');
    std::string file_name =
        slash == std::string::npos ? database_path : database_path.substr(slash + 1);
    if (file_name.empty() || file_name == "." || file_name == "..") {
        return std::nullopt;
    }
    std::string folder = slash == std::string::npos ? "." : database_path.substr(0, slash);
    // "/index.db" has its slash at 0, which leaves an empty folder text that means the root.
    if (slash != std::string::npos && folder.empty()) {
        folder = "/";
    }
    return DatabaseLocation{std::move(folder), std::move(file_name)};
}

Result<std::string> create_temporary_file(const std::string& folder) {
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    // Starts as EEXIST to enter the loop; a taken name draws another, up to 128 attempts, while
    // any other error ends it at once.
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        std::string path = prefix + random_name(random);
        // O_EXCL makes the check and the creation one step, so two processes cannot both get the
        // same name.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        error = errno;
    }
    return failure(MemoryIndexError::io("create temporary memory index", folder, error));
}

std::string sidecar_path(const std::string& path, std::string_view suffix) {
    std::string sidecar = path;
    sidecar.append(suffix);
    return sidecar;
}

bool remove_file(const std::string& path) noexcept {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

MemoryIndexError cleanup_files(MemoryIndexError error, std::span<const std::string> paths) {
    for (const std::string& path : paths) {
        if (!remove_file(path)) {
            // Read before building the new error, which could change errno.
            const int code = errno;
            error = MemoryIndexError::cleanup_failed(std::move(error), path, code);
        }
    }
    return error;
}

int flush_file(const std::string& path) noexcept {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return errno;
    }
    // The error is taken before close, which may overwrite errno.
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

void flush_folder(const std::string& folder) noexcept {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace tovra::memory::engine::detail::publication
