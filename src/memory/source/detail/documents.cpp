/*
 * Scans one document folder and adds a record for each file that passes the checks. Entry types
 * and names are checked while the folder is listed; reading and hashing are deferred to steps that
 * the scan runs later. An entry that fails a check is reported and skipped, and the rest go on.
 */
#include "memory/source/detail/documents.hpp"

#include <utility>

#include "memory/source/detail/filesystem.hpp"
#include "memory/source/detail/messages.hpp"
#include "memory/source/document_names.hpp"

namespace tovra::memory::source::detail {
namespace {

namespace files = platform::files;
using Kind = DiscoveryDiagnosticKind;

// A document folder holds regular files only; says so about anything else.
bool is_document_entry(DiscoveryScan& scan, const files::DirectoryEntry& entry,
                       const SourcePath& entry_path) {
    switch (entry.type) {
        case files::EntryType::regular:
            return true;
        case files::EntryType::directory:
            scan.report(entry_path, Kind::non_canonical_entry, kNonDocumentEntry);
            return false;
        case files::EntryType::symlink:
            scan.report(entry_path, Kind::symlink_entry, kLinkedDocument);
            return false;
        case files::EntryType::other:
            break;
    }
    // Reached for `other` and for a value outside the enumerators, so an unknown type is refused
    // rather than read.
    scan.report(entry_path, Kind::non_regular_entry, kNonDocumentEntry);
    return false;
}

std::string invalid_name_message(ArtifactKind kind) {
    return "invalid canonical " + std::string(display_name(kind)) + " filename";
}

// Reads and hashes one document whose name the walk accepted, and appends it.
void read_document(DiscoveryScan& scan, const files::Directory& folder, const std::string& name,
                   const SourcePath& path, DocumentName document_name, ArtifactKind kind,
                   std::optional<TaskLifecycle> lifecycle, bool archived) {
    auto metadata = source_metadata(folder, name);
    if (!metadata) {
        scan.report(path, Kind::filesystem_error, kCannotReadDocument, metadata.error());
        return;
    }
    // This comes after the read, so a file that fails both ways is reported only as a filesystem
    // error.
    if (!path.portable) {
        scan.report(path, Kind::non_portable_path, kNotUtf8Component);
        return;
    }
    DiscoveredDocument document;
    fill_source_fields(document, std::move(metadata).value(), path, archived);
    // The identity is built from the kind and the timestamp, without the slug, so two tasks with
    // the same timestamp but different slugs share one and are reported as duplicates later. It
    // must be made before the timestamp is moved out of `document_name` below.
    document.identity = document_identity(kind, document_name.creation_timestamp);
    document.basename = name;
    document.slug = std::move(document_name.slug);
    document.creation_timestamp = std::move(document_name.creation_timestamp);
    document.artifact_kind = kind;
    document.lifecycle = lifecycle;
    document.task_category = document_name.task_category;
    scan.result().documents.push_back(std::move(document));
}

}  // namespace

void scan_document_directory(DiscoveryScan& scan, const files::Directory& parent,
                             const std::string& name, const SourcePath& path, ArtifactKind kind,
                             std::optional<TaskLifecycle> lifecycle, bool archived) {
    auto folder = sorted_directory_entries(scan, parent, name, path);
    if (!folder) {
        return;
    }
    // The deferred steps hold a reference to this directory and may run after this function has
    // returned, so the scan takes ownership of it; the local `folder` would be gone by then.
    const files::Directory& directory = scan.keep(std::move(folder->directory));
    for (files::DirectoryEntry& entry : folder->entries) {
        SourcePath entry_path = path.child(entry.name);
        // The type is tested first, so an entry refused for its type is not also checked for its
        // name.
        if (!is_document_entry(scan, entry, entry_path) ||
            !has_utf8_name(scan, entry, entry_path)) {
            continue;
        }
        auto parsed = parse_document_name(entry.name, kind);
        if (!parsed) {
            scan.report(entry_path, parsed.error(), invalid_name_message(kind));
            continue;
        }
        // The step owns its name, path and parsed parts, because the loop's variables are gone
        // when it runs. It is `mutable` so that it can move `document_name` on into the record,
        // which means that it can run only once. It reports and appends to `own`, the scan it is
        // handed, and not to the `scan` that deferred it.
        scan.defer([&directory, file = std::move(entry.name), file_path = std::move(entry_path),
                    document_name = std::move(parsed).value(), kind, lifecycle,
                    archived](DiscoveryScan& own) mutable {
            read_document(own, directory, file, file_path, std::move(document_name), kind,
                          lifecycle, archived);
        });
    }
}

}  // namespace tovra::memory::source::detail
