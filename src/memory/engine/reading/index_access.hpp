#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "memory/engine/errors.hpp"
#include "memory/engine/reading/read_only_connection.hpp"

namespace tovra::memory::engine::reading {

// How one read reaches a published index file. Publication replaces the file by a rename and
// never writes it in place, so while no rollback journal and no write-ahead log lie beside it,
// the file is read as immutable: without locks, and without looking for journals. A journal or
// log beside it means that someone writes the file in place, or died doing so; then SQLite's
// read-only locking decides what is committed, and a state that SQLite cannot read consistently
// (a hot journal, which a reader may not roll back) fails the read.
class IndexAccess {
  public:
    // The access to the file at `path`: `IndexNotFound` unless it names a regular file (symbolic
    // links followed) whose absolute path can be formed.
    static Result<IndexAccess> locate(const std::string& path);

    // The "file:" URI that opens the index for reading, immutable or with locks.
    std::string uri() const;
    bool immutable() const noexcept { return immutable_; }

    // Whether an immutable read that began after `locate` saw one state of the file: the path
    // still names the same file with the same size and times, and still no journal or log lies
    // beside it.
    bool unchanged() const;

    // Reads with SQLite's locking from now on.
    void use_locking() noexcept { immutable_ = false; }

  private:
    // What a writer in place changes: the file's identity, size and times.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
    };

    IndexAccess(std::string absolute, Stamp stamp, bool immutable)
        : absolute_(std::move(absolute)), stamp_(stamp), immutable_(immutable) {}

    static bool same(const Stamp& a, const Stamp& b) noexcept;
    bool journaled() const;

    std::string absolute_;
    Stamp stamp_;
    bool immutable_;
};

// Runs `read` (the index URI to the read's result) once, and once more with locks when the
// first read was immutable and the file did not stay unchanged meanwhile: the first answer may
// then mix two states of the file, and the second is SQLite's own.
template <class Read>
auto read_index(IndexAccess& access, Read&& read) -> decltype(read(std::string())) {
    auto answer = read(access.uri());
    if (access.immutable() && !access.unchanged()) {
        access.use_locking();
        return read(access.uri());
    }
    return answer;
}

// Opens the index for reading with the control of the read; a failing open is the `Sqlite`
// error of `operation`.
Result<ReadOnlyConnection> open_index(const std::string& uri, std::string_view operation,
                                      ReadControl control);

}  // namespace tovra::memory::engine::reading
