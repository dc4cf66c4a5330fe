#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "memory/source/detail/scan.hpp"
#include "memory/source/models.hpp"
#include "platform/files/directory.hpp"
#include "platform/result/result.hpp"

namespace tovra::memory::source::detail {

// A folder of the memory tree, opened and listed.
struct ListedFolder {
    platform::files::Directory directory;
    SourcePath path;
    std::vector<platform::files::DirectoryEntry> entries;  // sorted by name
};

// Opens and lists the folder `name` of `parent` (at `path`), never through a link, with its
// entries sorted by their names made valid UTF-8 (bytewise). A folder that does not exist
// gives nothing quietly; a link, anything that is not a folder, and every failure give nothing
// after a diagnostic. Entries whose type cannot be told are reported and left out.
std::optional<ListedFolder> sorted_directory_entries(DiscoveryScan& scan,
                                                     const platform::files::Directory& parent,
                                                     const std::string& name,
                                                     const SourcePath& path);

// Whether the entry's name is UTF-8; reports it when it is not.
bool has_utf8_name(DiscoveryScan& scan, const platform::files::DirectoryEntry& entry,
                   const SourcePath& entry_path);

// What discovery keeps of a source file: its digest, size and times.
struct SourceMetadata {
    std::string content_sha256;
    std::uint64_t byte_size = 0;
    TimePoint modified_at;
    std::optional<TimePoint> changed_at;
};

// Fills what every discovered record holds of its file: both paths (the portable one must be
// present), the archive flag, the digest, the size and the times.
template <class Record>
void fill_source_fields(Record& record, SourceMetadata source, const SourcePath& path,
                        bool archived) {
    record.filesystem_path = path.native;
    record.repository_relative_path = *path.portable;
    record.archived = archived;
    record.content_sha256 = std::move(source.content_sha256);
    record.modified_at = source.modified_at;
    record.changed_at = source.changed_at;
    record.byte_size = source.byte_size;
}

// Reads the regular file `name` of `folder` whole, without following a link or waiting on a
// FIFO, and hashes it. The error is the operating system's text, or tells that the entry is a
// link or not a regular file (any more).
platform::result::Result<SourceMetadata, std::string> source_metadata(
    const platform::files::Directory& folder, const std::string& name);

}  // namespace tovra::memory::source::detail
