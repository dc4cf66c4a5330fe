/*
 * Lists a directory by asking the kernel for blocks of raw entries and packing their names into
 * the caller's CompactListing. read_listing opens the directory, then walks each filled block
 * record by record until the kernel has no more. An entry's type comes from the record itself
 * through listed_type, and costs a further system call only when the file system leaves it
 * unknown.
 */
#include "platform/files/detail/listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/files/detail/descriptor.hpp"
#include "platform/files/detail/status.hpp"

namespace tovra::platform::files::detail {
namespace {

// Room for a few hundred entries per system call; directories of source trees mostly fit in one.
constexpr std::size_t kBufferBytes = 32 * 1024;

// Compares whole names, so ".git" and "..a" are kept.
bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The entry's type: as listed, or read without following a link when the listing does not say.
std::optional<EntryType> entry_type(int directory, const dirent64& entry) {
    if (const auto type = listed_type(entry.d_type)) {
        return type;
    }
    struct stat status {};
    if (::fstatat(directory, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return type_of(status.st_mode);
}

}  // namespace

std::optional<EntryType> listed_type(unsigned char d_type) {
    switch (d_type) {
        case DT_UNKNOWN:
            return std::nullopt;
        case DT_DIR:
            return EntryType::directory;
        case DT_REG:
            return EntryType::regular;
        case DT_LNK:
            return EntryType::symlink;
        default:
            return EntryType::other;
    }
}

bool read_listing(const std::string& path, Links links, CompactListing& listing) {
    // Cleared before the first check, so that a failed call does not leave the entries of the
    // directory listed before.
    listing.names.clear();
    listing.entries.clear();
    // A NUL inside the path would end it early at c_str() and open another directory.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return false;
    }
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (links == Links::refuse) {
        flags |= O_NOFOLLOW;
    }
    const Descriptor directory(::open(path.c_str(), flags));
    if (!directory.valid()) {
        return false;
    }
    // The records are read in place through a dirent64 pointer, so the buffer needs that type's
    // alignment.
    alignas(dirent64) char buffer[kBufferBytes];
    for (;;) {
        const ssize_t filled = ::getdents64(directory.get(), buffer, sizeof buffer);
        if (filled <= 0) {
            return true;  // the end, or an error that cuts the listing short
        }
        for (ssize_t at = 0; at < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            // Records differ in length, so each one tells where the next begins. The step is taken
            // before the skips below, or a skipped entry would be read again without end.
            at += entry->d_reclen;
            if (is_dot_or_dot_dot(entry->d_name)) {
                continue;
            }
            const auto type = entry_type(directory.get(), *entry);
            if (!type) {
                continue;
            }
            const std::size_t size = std::strlen(entry->d_name);
            // The offset is the length of the names before this one is appended: after "ab" and
            // "cde" the next entry starts at 5. Swapping the two steps would make each entry point
            // past its own name.
            listing.entries.push_back(CompactListing::Entry{
                listing.names.size(), static_cast<std::uint32_t>(size), *type});
            listing.names.append(entry->d_name, size);
        }
    }
}

}  // namespace tovra::platform::files::detail
