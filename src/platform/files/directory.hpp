#pragma once

#include <string>
#include <string_view>

#include "platform/files/detail/descriptor.hpp"
#include "platform/files/models.hpp"
#include "platform/files/read_file.hpp"
#include "platform/files/system_error.hpp"
#include "platform/result/result.hpp"

namespace tovra::platform::files {

template <class Value>
using SystemResult = result::Result<Value, SystemError>;

// An open directory, the anchor of every lookup below it. Names given to its operations are
// single path components; a name that is empty, ".", ".." or holds "/" or NUL is refused
// (EINVAL), so nothing reached through a Directory lies outside it. No operation follows a
// symbolic link below the directory, so a tree walked through Directory objects never leaves its
// root, however the tree changes meanwhile. Holding a directory open needs no read access;
// listing it does.
class Directory {
  public:
    // Opens the directory at `path`. With Links::refuse, a symbolic link as the last component
    // of `path` fails (ENOTDIR); links further up are followed either way.
    static SystemResult<Directory> open(const std::string& path, Links links = Links::follow);

    // Opens the sub-directory `name`; a symbolic link there fails (ENOTDIR), as does any other
    // entry that is not a directory.
    SystemResult<Directory> open_directory(const std::string& name) const;

    // Opens the sub-directory `name` like open_directory, first creating it (permission bits
    // `mode` less the file-creation mask) when nothing is there.
    // `made`, when given, tells whether this call created it.
    SystemResult<Directory> open_or_create_directory(const std::string& name, unsigned mode = 0777,
                                                     bool* made = nullptr) const;

    // Opens the directory at the "/"-separated `relative_path` below this one, passing through
    // each folder on the way as open_directory does (an empty path is this directory again; an
    // empty, "." or ".." component is refused with EINVAL).
    // With `create`, missing folders are made on the way as open_or_create_directory does;
    // `made`, when given, counts the folders this call created (the last ones of the path).
    SystemResult<Directory> open_directory_below(std::string_view relative_path,
                                                 bool create = false,
                                                 std::size_t* made = nullptr) const;

    // Removes the sub-directory `name` if it is empty (ENOTEMPTY otherwise); a symbolic link
    // there is not a directory (ENOTDIR).
    SystemResult<void> remove_empty_directory(const std::string& name) const;

    // Renames the entry `name` to `new_name` in the directory `target` (which may be this one),
    // failing with EEXIST rather than replacing anything that lies there, even an entry that
    // appears at the last moment. A symbolic link is moved as the link itself. File systems
    // without an atomic no-replace rename get the same guarantee by claiming the new name with an
    // empty entry first.
    SystemResult<void> rename_without_replacing(const std::string& name, const Directory& target,
                                                const std::string& new_name) const;

    // The status of this directory.
    SystemResult<FileStatus> status() const;
    // The status of the entry `name` itself.
    SystemResult<FileStatus> status(const std::string& name) const;

    // The entries of this directory with their types.
    SystemResult<DirectoryListing> list() const;

    // Reads the regular file `name` whole, without following a symbolic link and without waiting
    // on a FIFO or opening a device; the status is that of the file read.
    result::Result<FileContent, ReadFailure> read_regular_file(const std::string& name) const;

    // Reads the regular file at the "/"-separated `relative_path` below this directory the same
    // way, passing through each folder on the way as open_directory does: a link anywhere on the
    // way is not followed, and an empty, "." or ".." component is refused (EINVAL).
    result::Result<FileContent, ReadFailure> read_regular_file_below(
        std::string_view relative_path) const;

  private:
    explicit Directory(detail::Descriptor fd) : fd_(std::move(fd)) {}

    // Reads the opened file whole when it is a regular file.
    static result::Result<FileContent, ReadFailure> read_opened(const detail::Descriptor& file);

    detail::Descriptor fd_;
};

}  // namespace tovra::platform::files
