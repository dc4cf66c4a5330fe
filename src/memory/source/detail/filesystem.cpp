/*
 * Turns names below an open folder into listed folders and hashed file records. A folder passes
 * through a status check, opening, listing and sorting, and comes back as a `ListedFolder` whose
 * open directory the caller then hands to `source_metadata` with an entry's name. The folder
 * functions report to the scan they are given; `source_metadata` has no scan and returns its error
 * as text, so the caller chooses the diagnostic.
 */
#include "memory/source/detail/filesystem.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "memory/source/detail/messages.hpp"
#include "platform/digest/sha256.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::source::detail {
namespace {

namespace files = platform::files;
using Kind = DiscoveryDiagnosticKind;

// The key entries are sorted by: the name itself when it is UTF-8, else its lossy text.
std::vector<files::DirectoryEntry> sorted_by_name(std::vector<files::DirectoryEntry> entries) {
    // Each key is built once and paired with its entry's index, so the sort compares ready-made
    // text and moves no entries.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        // Different invalid names can share a key: lossy text puts the same replacement character
        // for different bad bytes.
        keys.emplace_back(
            platform::text::is_valid_utf8(name) ? name : platform::text::lossy_utf8(name), i);
    }
    // Only the text is compared, so the stable sort leaves entries with equal keys in the order
    // they were listed.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<files::DirectoryEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys) {
        // Each index occurs in one key, so no entry is moved from twice; `entries` must not be
        // read after this loop.
        sorted.push_back(std::move(entries[key.second]));
    }
    return sorted;
}

// Keeps a timestamp only when its nanoseconds lie within one second: 999,999,999 passes, while -1
// and 1,000,000,000 give nothing.
std::optional<TimePoint> representable(const files::Timestamp& stamp) {
    if (stamp.nanoseconds < 0 || stamp.nanoseconds >= 1'000'000'000) {
        return std::nullopt;
    }
    return TimePoint{stamp.seconds, stamp.nanoseconds};
}

}  // namespace

std::optional<ListedFolder> sorted_directory_entries(DiscoveryScan& scan,
                                                     const files::Directory& parent,
                                                     const std::string& name,
                                                     const SourcePath& path) {
    // The type is looked at before opening, so that a link and a non-folder each get a diagnostic
    // of their own instead of a general open error.
    const auto status = parent.status(name);
    if (!status) {
        if (status.error().code != ENOENT) {
            scan.report(path, Kind::filesystem_error, kCannotInspectDirectory,
                        status.error().text());
        }
        return std::nullopt;
    }
    if (status.value().type == files::EntryType::symlink) {
        scan.report(path, Kind::symlink_entry, kLinkedDirectory);
        return std::nullopt;
    }
    if (status.value().type != files::EntryType::directory) {
        scan.report(path, Kind::non_regular_entry, kNotADirectory);
        return std::nullopt;
    }
    auto directory = parent.open_directory(name);
    if (!directory) {
        // The folder can vanish between the status check and this open; that counts as absent,
        // just as above, and stays quiet.
        if (directory.error().code != ENOENT) {
            scan.report(path, Kind::filesystem_error, kCannotReadDirectory,
                        directory.error().text());
        }
        return std::nullopt;
    }
    auto listing = directory.value().list();
    if (!listing) {
        scan.report(path, Kind::filesystem_error, kCannotReadDirectory, listing.error().text());
        return std::nullopt;
    }
    // A listing that failed part way is reported but not thrown away: the entries it did deliver
    // are still sorted and returned below.
    if (listing.value().failure) {
        scan.report(path, Kind::filesystem_error, kCannotInspectEntry,
                    listing.value().failure->text());
    }
    // These come out in listing order, before anything the caller reports about the sorted
    // entries.
    for (const files::UnclassifiedEntry& entry : listing.value().unclassified) {
        scan.report(path.child(entry.name), Kind::filesystem_error, kCannotClassifyEntry,
                    entry.error.text());
    }
    return ListedFolder{std::move(directory).value(), path,
                        sorted_by_name(std::move(listing.value().entries))};
}

bool has_utf8_name(DiscoveryScan& scan, const files::DirectoryEntry& entry,
                   const SourcePath& entry_path) {
    // Looks at the entry's own name only; a parent with an invalid name does not make this fail.
    if (platform::text::is_valid_utf8(entry.name)) {
        return true;
    }
    scan.report(entry_path, Kind::non_portable_path, kNotUtf8Name);
    return false;
}

platform::result::Result<SourceMetadata, std::string> source_metadata(
    const files::Directory& folder, const std::string& name) {
    auto content = folder.read_regular_file(name);
    if (!content) {
        const files::ReadFailure& failure = content.error();
        // The two fixed texts stand in for a system error; the `system` case leaves the switch and
        // uses the operating system's text. Callers put the result after a message ending in ": ".
        switch (failure.kind) {
            case files::ReadFailureKind::symlink:
                return platform::result::failure(std::string(kBecameLink));
            case files::ReadFailureKind::not_regular:
                return platform::result::failure(std::string(kNotRegular));
            case files::ReadFailureKind::system:
                break;
        }
        return platform::result::failure(failure.error.text());
    }
    const files::FileContent& file = content.value();
    // Digest and size both come from the bytes just read, not from the file's status, so they
    // agree with each other even if the file is changed meanwhile. A changed time out of range is
    // left empty and does not fail the read.
    return SourceMetadata{platform::digest::sha256_hex(file.bytes), file.bytes.size(),
                          TimePoint{file.status.modified.seconds, file.status.modified.nanoseconds},
                          representable(file.status.changed)};
}

}  // namespace tovra::memory::source::detail
