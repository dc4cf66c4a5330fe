#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "memory/engine/errors.hpp"

namespace tovra::memory::engine::publication::detail {

// Which file an entry of the folder is: its device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The folder of a database path, held open for the whole publication: the temporary file is
// made in it, and the inspection of the target and the final rename happen in it by name, so a
// folder renamed or replaced meanwhile cannot redirect any of them. Names given to its operations
// are single path components. No operation follows a symbolic link at the name it is given.
class DatabaseFolder {
  public:
    // Opens the existing folder at `path` ("." for the working folder); a failure is the error
    // number.
    static platform::result::Result<DatabaseFolder, int> open(const std::string& path);

    DatabaseFolder(const DatabaseFolder&) = delete;
    DatabaseFolder& operator=(const DatabaseFolder&) = delete;
    DatabaseFolder(DatabaseFolder&& other) noexcept;
    DatabaseFolder& operator=(DatabaseFolder&& other) = delete;
    ~DatabaseFolder();

    // The folder's path as given, and the path of an entry joined to it.
    const std::string& path() const noexcept { return path_; }
    std::string path_of(std::string_view name) const;

    // The descriptor that anchors the lookups.
    int descriptor() const noexcept { return fd_; }

    // Creates a new, empty file named ".tmp" and six random characters, with the permissions of
    // any new file (0666 less the file-creation mask), never reopening an existing one; returns
    // its name. A failure is the error number.
    platform::result::Result<std::string, int> create_temporary_file() const;

    // The identity of the entry itself; a failure is the error number (ENOENT when nothing is
    // there).
    platform::result::Result<FileIdentity, int> identity(const std::string& name) const;

    // Removes the entry (never a folder); true when it is gone, also when it never existed, else
    // false with errno set.
    bool remove(const std::string& name) const noexcept;

    // The same, except that the system gives back the storage of a removed file (which takes it
    // a while for a large one) on a thread of its own, after this returns: the entry is gone at
    // once all the same.
    bool remove_in_background(const std::string& name) const noexcept;

    // Writes the file's content to the disk; 0 or the error number.
    int flush_file(const std::string& name) const noexcept;

    // Writes the folder's entries to the disk, as far as the system allows.
    void flush() const noexcept;

  private:
    DatabaseFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

    std::string path_;
    int fd_ = -1;
};

}  // namespace tovra::memory::engine::publication::detail
