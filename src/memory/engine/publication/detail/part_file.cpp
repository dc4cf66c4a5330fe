#include "memory/engine/publication/detail/part_file.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "memory/engine/publication/detail/database.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

constexpr std::string_view kOpen = "open temporary memory index";
constexpr const char* kAttach = "ATTACH DATABASE ?1 AS part";

// Pages of the part in memory, on either connection: its rows are only appended and then read
// once in order, so a small cache does, and the build's peak memory stays where it was.
constexpr const char* kPartCache = "PRAGMA cache_size = -256";
constexpr const char* kAttachedCache = "PRAGMA part.cache_size = -256";

}  // namespace

Result<PartFile> PartFile::create(const std::string& build_path) {
    std::string path = build_path + "-part";
    // Made here, and only if new, so that the part is never a file someone else left.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int code = errno;
        return sqlite_failure(kOpen, platform::sqlite::Error{SQLITE_CANTOPEN, std::strerror(code)});
    }
    ::close(descriptor);
    auto opened = open_index(path);
    if (!opened) {
        ::unlink(path.c_str());
        return failure(std::move(opened).error());
    }
    if (auto done = opened.value().execute_script(kPartCache); !done) {
        abandon_index(opened.value());
        ::unlink(path.c_str());
        return sqlite_failure("configure temporary memory index", std::move(done).error());
    }
    return PartFile(std::move(path), std::move(opened).value());
}

PartFile::PartFile(PartFile&& other) noexcept
    : path_(std::exchange(other.path_, std::string())),
      connection_(std::move(other.connection_)),
      attached_(other.attached_) {}

PartFile::~PartFile() {
    abandon_index(connection_);
    remove_file();
}

void PartFile::remove_file() noexcept {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

Result<void> PartFile::copy_into(platform::sqlite::Connection& build, std::string_view table,
                                 std::string_view operation) {
    if (connection_.handle() != nullptr) {
        if (auto finished = finish_index(connection_, true); !finished) {
            return finished;
        }
    }
    if (!attached_) {
        // Attached within the build's transaction, which only reads it; the name goes at once,
        // as the build's connection holds the file open from here on.
        auto attach = build.prepare(kAttach);
        if (!attach) {
            return sqlite_failure(operation, std::move(attach).error());
        }
        attach.value().bind_text(1, path_);
        if (auto done = attach.value().execute(); !done) {
            return sqlite_failure(operation, std::move(done).error());
        }
        attached_ = true;
        remove_file();
        if (auto done = build.execute_script(kAttachedCache); !done) {
            return sqlite_failure(operation, std::move(done).error());
        }
    }
    std::string copy = "INSERT INTO main.";
    copy.append(table).append(" SELECT * FROM part.").append(table);
    if (auto done = build.execute_script(copy); !done) {
        return sqlite_failure(operation, std::move(done).error());
    }
    return {};
}

}  // namespace tovra::memory::engine::publication::detail
