/*
 * Reaches files and folders relative to an open directory descriptor, so that later calls keep to
 * the same directory even if its path is renamed. Methods that take a single name refuse with
 * EINVAL anything but one plain component, then act on that entry without following a link. The
 * "below" methods first try the whole path in one lookup through open_beneath, and otherwise go
 * through the single-name methods folder by folder. Both ways of reading a file end in
 * read_opened, which checks the descriptor itself before taking its content.
 */
#include "platform/files/directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/files/detail/listing.hpp"
#include "platform/files/detail/reading.hpp"
#include "platform/files/detail/renaming.hpp"
#include "platform/files/detail/status.hpp"

namespace tovra::platform::files {
namespace {

using detail::listed_type;
using detail::status_of;
using detail::type_of;

// An O_PATH descriptor anchors lookups without needing read access to the directory.
constexpr int kAnchorFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The length 2 is given explicitly so that the NUL counts among the characters searched for; taken
// as a plain C string, the literal would end after the slash.
bool is_single_component(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Whether every "/"-separated component of the path is a single plain name.
bool has_plain_components(std::string_view path) {
    // For "a/b" the components end at 1 and 3, and 3 is the path's size, so the walk stops. An
    // empty path, a leading or trailing slash and "a//b" each yield an empty component and are
    // refused.
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (!is_single_component(path.substr(start, end - start))) {
            return false;
        }
        if (end == path.size()) {
            return true;
        }
        start = end + 1;
    }
}

// Opens the path below the directory in one lookup that passes no symbolic link and never
// leaves the directory; an invalid descriptor on any failure, including a kernel without
// openat2 (before Linux 5.6).
detail::Descriptor open_beneath(int directory, const std::string& path, int flags) {
    // Zeroed because openat2 rejects a nonzero mode when the flags create nothing.
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return detail::Descriptor(
        static_cast<int>(::syscall(SYS_openat2, directory, path.c_str(), &how, sizeof how)));
}

ReadFailure read_failure(ReadFailureKind kind, int code = 0) {
    return ReadFailure{kind, SystemError{code}};
}

// Closes the directory stream (and with it the descriptor it was made from).
class DirectoryStream {
  public:
    // The stream must not be null, since the destructor closes it without a check.
    explicit DirectoryStream(DIR* stream) : stream_(stream) {}
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream() { ::closedir(stream_); }
    DIR* get() const { return stream_; }

  private:
    DIR* stream_;
};

}  // namespace

SystemResult<Directory> Directory::open(const std::string& path, Links links) {
    // open() would stop at the NUL and open a shorter path than the one given.
    if (path.find('\0') != std::string::npos) {
        return result::failure(SystemError{EINVAL});
    }
    // With O_PATH alone, O_NOFOLLOW would open the link itself; together with O_DIRECTORY a link
    // as the last component fails instead.
    const int flags = links == Links::refuse ? kAnchorFlags | O_NOFOLLOW : kAnchorFlags;
    detail::Descriptor fd(::open(path.c_str(), flags));
    if (!fd.valid()) {
        return result::failure(last_system_error());
    }
    return Directory(std::move(fd));
}

SystemResult<Directory> Directory::open_directory(const std::string& name) const {
    // Without this check "..", or a name with slashes in it, could lead out of this directory.
    if (!is_single_component(name)) {
        return result::failure(SystemError{EINVAL});
    }
    detail::Descriptor fd(::openat(fd_.get(), name.c_str(), kAnchorFlags | O_NOFOLLOW));
    if (!fd.valid()) {
        return result::failure(last_system_error());
    }
    return Directory(std::move(fd));
}

SystemResult<FileStatus> Directory::status() const {
    struct stat status {};
    // An O_PATH descriptor cannot be read from, but it does answer fstat.
    if (::fstat(fd_.get(), &status) != 0) {
        return result::failure(last_system_error());
    }
    return status_of(status);
}

SystemResult<FileStatus> Directory::status(const std::string& name) const {
    if (!is_single_component(name)) {
        return result::failure(SystemError{EINVAL});
    }
    struct stat status {};
    if (::fstatat(fd_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return result::failure(last_system_error());
    }
    return status_of(status);
}

SystemResult<DirectoryListing> Directory::list() const {
    // The anchor cannot be read, so the directory is opened again through "." for its entries.
    // This needs read permission, which holding the anchor does not prove, and gives each listing
    // its own position.
    detail::Descriptor readable(::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.valid()) {
        return result::failure(last_system_error());
    }
    // The stream takes over the descriptor only when this succeeds; on failure `readable` still
    // owns it and closes it.
    DIR* raw = ::fdopendir(readable.get());
    if (raw == nullptr) {
        return result::failure(last_system_error());
    }
    readable.release();  // the stream owns it now
    const DirectoryStream stream(raw);
    DirectoryListing listing;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is reset on each pass because the status call below may have set it.
        errno = 0;
        const dirent* entry = ::readdir(stream.get());
        if (entry == nullptr) {
            if (errno != 0) {
                // What was read before the error stays in the listing, which is returned as a
                // success with `failure` set.
                listing.failure = last_system_error();
            }
            return listing;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        if (const auto type = listed_type(entry->d_type)) {
            listing.entries.push_back(DirectoryEntry{std::string(name), *type});
            continue;
        }
        // The listing gave no type, so the entry is asked for itself. If that fails, the name is
        // reported with its error and not dropped.
        auto status = this->status(std::string(name));
        if (status.ok()) {
            listing.entries.push_back(DirectoryEntry{std::string(name), status.value().type});
        } else {
            listing.unclassified.push_back(UnclassifiedEntry{std::string(name), status.error()});
        }
    }
}

result::Result<FileContent, ReadFailure> Directory::read_regular_file(
    const std::string& name) const {
    // The entry is looked at before it is opened, so that opening never touches a device;
    // the descriptor's own status then proves that the file read is the regular file seen.
    auto seen = status(name);
    // An unusable name also ends here, as a system failure with EINVAL from status().
    if (!seen) {
        return result::failure(read_failure(ReadFailureKind::system, seen.error().code));
    }
    if (seen.value().type == EntryType::symlink) {
        return result::failure(read_failure(ReadFailureKind::symlink));
    }
    if (seen.value().type != EntryType::regular) {
        return result::failure(read_failure(ReadFailureKind::not_regular));
    }
    const detail::Descriptor file(
        ::openat(fd_.get(), name.c_str(), detail::kReadFlags | O_NOFOLLOW));
    if (!file.valid()) {
        // ELOOP means that a symbolic link took the file's place after the look above, so it is
        // reported like a link seen at once.
        const SystemError error = last_system_error();
        return result::failure(read_failure(
            error.code == ELOOP ? ReadFailureKind::symlink : ReadFailureKind::system, error.code));
    }
    return read_opened(file);
}

// Decides by the descriptor and not by a name, so a swap of the entry between look and open cannot
// pass off another kind of file. The descriptor must be open for reading.
result::Result<FileContent, ReadFailure> Directory::read_opened(const detail::Descriptor& file) {
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0) {
        return result::failure(read_failure(ReadFailureKind::system, errno));
    }
    if (!S_ISREG(opened.st_mode)) {
        return result::failure(read_failure(ReadFailureKind::not_regular));
    }
    auto bytes = detail::read_to_end(file.get(), opened.st_size);
    if (!bytes) {
        return result::failure(read_failure(ReadFailureKind::system, bytes.error().code));
    }
    // The status was taken before the reading, so its size can differ from the number of bytes
    // when the file changed meanwhile.
    return FileContent{std::move(bytes).value(), status_of(opened)};
}

result::Result<FileContent, ReadFailure> Directory::read_regular_file_below(
    std::string_view relative_path) const {
    // The common case in two lookups of the whole path; anything unusual (and a system without
    // such lookups) takes the walk, which tells exactly what is wrong.
    if (has_plain_components(relative_path)) {
        const std::string path(relative_path);
        const detail::Descriptor seen(open_beneath(fd_.get(), path, O_PATH | O_CLOEXEC));
        struct stat status {};
        // O_PATH with O_NOFOLLOW can yield a descriptor of a symbolic link itself when the link is
        // the last component, so this test is what turns links away, along with folders and
        // devices. Only then is the path opened for reading, which could otherwise touch a device.
        if (seen.valid() && ::fstat(seen.get(), &status) == 0 && S_ISREG(status.st_mode)) {
            const detail::Descriptor file(open_beneath(fd_.get(), path, detail::kReadFlags));
            if (file.valid()) {
                // From here a failure is final: the walk below is not tried once the file has been
                // opened.
                return read_opened(file);
            }
        }
    }
    // "a/b/c.txt" splits at 3 into the folder "a/b" and the name "c.txt".
    const std::size_t last_slash = relative_path.rfind('/');
    if (last_slash == std::string_view::npos) {
        return read_regular_file(std::string(relative_path));
    }
    // For "/x" the folder part would be empty, which open_directory_below takes as this directory,
    // and "x" would be read from here. A longer absolute path such as "/a/x" is refused by the
    // walk, whose first component is empty.
    if (last_slash == 0) {
        return result::failure(read_failure(ReadFailureKind::system, EINVAL));
    }
    auto folder = open_directory_below(relative_path.substr(0, last_slash));
    if (!folder) {
        return result::failure(read_failure(ReadFailureKind::system, folder.error().code));
    }
    return folder.value().read_regular_file(std::string(relative_path.substr(last_slash + 1)));
}

SystemResult<Directory> Directory::open_or_create_directory(const std::string& name, unsigned mode,
                                                            bool* made) const {
    if (!is_single_component(name)) {
        return result::failure(SystemError{EINVAL});
    }
    // Creating first and accepting EEXIST leaves no gap between a check and the creation in which
    // another process could step in. The process's umask still reduces `mode`.
    const bool created = ::mkdirat(fd_.get(), name.c_str(), static_cast<mode_t>(mode)) == 0;
    if (!created && errno != EEXIST) {
        return result::failure(last_system_error());
    }
    // Set before the folder is opened, so it tells of the creation even when the opening fails.
    if (made != nullptr) {
        *made = created;
    }
    // EEXIST is also given for a file or a link of that name; this opening fails for those.
    return open_directory(name);
}

SystemResult<void> Directory::remove_empty_directory(const std::string& name) const {
    if (!is_single_component(name)) {
        return result::failure(SystemError{EINVAL});
    }
    // The kernel refuses a directory that still has entries, and AT_REMOVEDIR refuses anything
    // that is not a directory.
    if (::unlinkat(fd_.get(), name.c_str(), AT_REMOVEDIR) != 0) {
        return result::failure(last_system_error());
    }
    return {};
}

SystemResult<Directory> Directory::open_directory_below(std::string_view relative_path, bool create,
                                                        std::size_t* made) const {
    if (made != nullptr) {
        *made = 0;
    }
    // The common case in one lookup of the whole path (nothing is made when it succeeds);
    // anything unusual, a missing folder included, takes the walk, which tells exactly what is
    // wrong and makes what is missing.
    if (!relative_path.empty() && has_plain_components(relative_path)) {
        // This lookup creates nothing, so success means that every folder was already there and
        // the count stays 0.
        detail::Descriptor found(open_beneath(fd_.get(), std::string(relative_path), kAnchorFlags));
        if (found.valid()) {
            return Directory(std::move(found));
        }
    }
    // A second descriptor of this same directory, so that the walk starts from a Directory that
    // owns what it holds and can be returned or replaced.
    detail::Descriptor self(::openat(fd_.get(), ".", kAnchorFlags));
    if (!self.valid()) {
        return result::failure(last_system_error());
    }
    Directory folder(std::move(self));
    if (relative_path.empty()) {
        return folder;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(relative_path.find('/', start), relative_path.size());
        const std::string name(relative_path.substr(start, end - start));
        bool created = false;
        // Each name is looked up in the folder reached before it, with links refused at every
        // step. A "." or "..", or an empty component, fails with EINVAL here.
        auto next = create ? folder.open_or_create_directory(name, 0777, &created)
                           : folder.open_directory(name);
        if (!next) {
            // Folders made earlier in the walk are left in place.
            return result::failure(next.error());
        }
        folder = std::move(next).value();
        // With only "a" present, creating "a/b/c" counts "b" and "c" and gives 2.
        if (created && made != nullptr) {
            ++*made;
        }
        if (end == relative_path.size()) {
            return folder;
        }
        start = end + 1;
    }
}

SystemResult<void> Directory::rename_without_replacing(const std::string& name,
                                                       const Directory& target,
                                                       const std::string& new_name) const {
    if (!is_single_component(name) || !is_single_component(new_name)) {
        return result::failure(SystemError{EINVAL});
    }
    // The error comes back as a value and is not read from errno, which the cleanup of a failed
    // rename may have changed.
    const int error = detail::rename_without_replacing(fd_.get(), name.c_str(), target.fd_.get(),
                                                       new_name.c_str());
    if (error != 0) {
        return result::failure(SystemError{error});
    }
    return {};
}

}  // namespace tovra::platform::files
