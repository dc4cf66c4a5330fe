/*
 * Opens a folder once and resolves entry names against that descriptor, so the path text serves
 * only for display and joining after that. Failures travel as errno values, which is why the code
 * reads errno before any further system call can replace it. The object owns the descriptor and
 * closes it when destroyed.
 */
#include "memory/engine/publication/detail/database_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <thread>
#include <utility>

namespace tovra::memory::engine::publication::detail {
namespace {

using platform::result::failure;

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

platform::result::Result<DatabaseFolder, int> DatabaseFolder::open(const std::string& path) {
    // O_PATH is enough for lookups and needs no read permission on the folder, but such a
    // descriptor cannot be synced; flush opens its own.
    const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return failure(errno);
    }
    return DatabaseFolder(path, fd);
}

// The source is left with -1, so its destructor does not close the descriptor a second time.
DatabaseFolder::DatabaseFolder(DatabaseFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

DatabaseFolder::~DatabaseFolder() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string DatabaseFolder::path_of(std::string_view name) const {
    std::string joined = path_;
    // Avoids a doubled slash: "/" and "a.db" give "/a.db", while "data" and "a.db" give
    // "data/a.db".
    if (!joined.ends_with('/')) {
        joined.push_back('/');
    }
    joined.append(name);
    return joined;
}

platform::result::Result<std::string, int> DatabaseFolder::create_temporary_file() const {
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    // Starting from EEXIST lets the loop begin. Only a name collision is tried again; another
    // error ends the loop at once, and 128 collisions in a row return EEXIST.
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        std::string name = random_name(random);
        const int fd =
            ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        error = errno;
    }
    return failure(error);
}

platform::result::Result<FileIdentity, int> DatabaseFolder::identity(
    const std::string& name) const {
    struct stat status {};
    if (::fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return failure(errno);
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

bool DatabaseFolder::remove(const std::string& name) const noexcept {
    return ::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT;
}

bool DatabaseFolder::remove_in_background(const std::string& name) const noexcept {
    // A descriptor of the file keeps its storage until it is closed; the last close frees it on
    // the closing thread.
    const int held = ::openat(fd_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    // If the entry could not be held open, this is a plain removal and the storage is freed here.
    if (!remove(name)) {
        // Closing `held` may overwrite errno, which the caller reads after false.
        const int error = errno;
        if (held >= 0) {
            ::close(held);
        }
        errno = error;
        return false;
    }
    if (held >= 0) {
        // Starting a thread can throw, and this function is noexcept, so the descriptor is then
        // closed on the calling thread.
        try {
            std::thread([held] { ::close(held); }).detach();
        } catch (...) {
            ::close(held);
        }
    }
    return true;
}

int DatabaseFolder::flush_file(const std::string& name) const noexcept {
    // O_NONBLOCK keeps the open from waiting for a writer if the name turns out to be a FIFO.
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

void DatabaseFolder::flush() const noexcept {
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace tovra::memory::engine::publication::detail
