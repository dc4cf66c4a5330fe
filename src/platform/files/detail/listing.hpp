#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/read_file.hpp"
#include "platform/files/types.hpp"

// Directory listings read straight from the kernel into one buffer, for walks that meet many
// entries and keep few of them.
namespace tovra::platform::files::detail {

// The type a listing reports; nothing when the file system does not say.
std::optional<EntryType> listed_type(unsigned char d_type);

// The entries of one directory in listing order: the names back to back in one buffer, and
// where each lies with its type. Cleared and refilled, it keeps its memory for the next one.
struct CompactListing {
    struct Entry {
        std::size_t offset;
        std::uint32_t size;
        EntryType type;
    };

    std::string names;
    std::vector<Entry> entries;

    std::string_view name(const Entry& entry) const {
        return std::string_view(names).substr(entry.offset, entry.size);
    }
};

// Lists the directory at `path` into `listing`, without "." and "..". With Links::refuse, a
// symbolic link as the last component of `path` is not listed through. False when the directory
// cannot be opened; a listing cut short by an error keeps what was read, and an entry whose type
// cannot be read (it vanished meanwhile) is left out. The directory is closed on return.
bool read_listing(const std::string& path, Links links, CompactListing& listing);

}  // namespace tovra::platform::files::detail
