/*
 * Walks the structural part of the memory tree and decides, from an entry's name and type, whether
 * to descend into it, hand it to the document or skill scanner, or report it. Control starts in
 * scan_memory_folder and passes through one method per folder level, all of them listing through
 * for_each_entry. Each step gets the already opened parent and the child's name, so a child is
 * listed only once its own step runs. The `archived` flag is fixed at the first branch and handed
 * down unchanged. Results and reports go through the DiscoveryScan held by reference, which must
 * outlive the scanner.
 */
#include "memory/source/detail/tree.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "memory/source/detail/documents.hpp"
#include "memory/source/detail/filesystem.hpp"
#include "memory/source/detail/messages.hpp"
#include "memory/source/detail/skills.hpp"

namespace tovra::memory::source::detail {
namespace {

namespace files = platform::files;
using Kind = DiscoveryDiagnosticKind;

// A lifecycle left out of this list would have its folder reported as an unknown entry, even if it
// has a text. The order has no effect, because the texts differ.
constexpr std::array<TaskLifecycle, 5> kLifecycles = {
    TaskLifecycle::not_started, TaskLifecycle::in_progress, TaskLifecycle::completed,
    TaskLifecycle::cancelled,   TaskLifecycle::superseded,
};

// The lifecycle a folder of a "tasks" folder stands for; the archive holds finished tasks only.
std::optional<TaskLifecycle> lifecycle_folder(std::string_view name, bool archived) {
    for (const TaskLifecycle lifecycle : kLifecycles) {
        // "in-progress" gives in_progress outside the archive but nothing inside it, so scan_tasks
        // reports an archived folder of that name.
        const bool allowed = !archived || (lifecycle != TaskLifecycle::not_started &&
                                           lifecycle != TaskLifecycle::in_progress);
        if (allowed && stored_text(lifecycle) == name) {
            return lifecycle;
        }
    }
    return std::nullopt;
}

// Both tests must hold: a regular file called "tasks", or a folder called "Tasks", falls through
// to the caller's reporting branch.
bool is_folder(const files::DirectoryEntry& entry, std::string_view name) {
    return entry.type == files::EntryType::directory && entry.name == name;
}

bool is_markdown_file(const files::DirectoryEntry& entry) {
    const std::string_view name = entry.name;
    // The size test has to come first. For a shorter name the subtraction would wrap around and
    // substr would throw.
    return entry.type == files::EntryType::regular && name.size() >= 3 &&
           name.substr(name.size() - 3) == ".md";
}

}  // namespace

// Lists the structural folder `name` of `parent` and visits each entry that is no link and
// has a UTF-8 name, with the folder, the entry and the entry's path.
template <class Visit>
void RepositoryScanner::for_each_entry(const files::Directory& parent, const std::string& name,
                                       const SourcePath& path, Visit visit) {
    const auto folder = sorted_directory_entries(scan_, parent, name, path);
    // Without a listing only this subtree is skipped; the caller goes on with the folder's
    // siblings.
    if (!folder) {
        return;
    }
    for (const files::DirectoryEntry& entry : folder->entries) {
        const SourcePath entry_path = path.child(entry.name);
        if (is_classified(entry, entry_path)) {
            // The visitor gets the opened folder itself, so the next step can list a child from it
            // by name. A nested walk finishes inside this call, while `folder` is still alive,
            // which is what makes the order depth first.
            visit(folder->directory, entry, entry_path);
        }
    }
}

void RepositoryScanner::scan_memory_folder(const files::Directory& root) {
    for_each_entry(root, ".ai", scan_.memory_folder(),
                   [&](const files::Directory& folder, const files::DirectoryEntry& entry,
                       const SourcePath& entry_path) {
                       if (is_folder(entry, "tasks")) {
                           scan_tasks(folder, entry_path, false);
                       } else if (is_folder(entry, "knowledge")) {
                           scan_knowledge(folder, entry_path, false);
                       } else if (is_folder(entry, "_archive")) {
                           // "_archive" is recognised only at this level. A second one inside the
                           // archive has no branch in scan_archive and is reported there.
                           scan_archive(folder, entry_path);
                       } else {
                           // Strays directly in ".ai" carry their own message, and a Markdown file
                           // here gets its own kind. A folder named "x.md" is still a
                           // non_canonical_entry, since is_markdown_file wants a regular file.
                           scan_.report(entry_path,
                                        is_markdown_file(entry) ? Kind::root_markdown_file
                                                                : Kind::non_canonical_entry,
                                        kRootEntry);
                       }
                   });
}

void RepositoryScanner::scan_archive(const files::Directory& parent, const SourcePath& path) {
    for_each_entry(parent, "_archive", path,
                   [&](const files::Directory& folder, const files::DirectoryEntry& entry,
                       const SourcePath& entry_path) {
                       if (is_folder(entry, "tasks")) {
                           // From here on `archived` is true, which narrows the lifecycle folders
                           // that scan_tasks accepts.
                           scan_tasks(folder, entry_path, true);
                       } else if (is_folder(entry, "knowledge")) {
                           scan_knowledge(folder, entry_path, true);
                       } else {
                           unknown_entry(entry_path);
                       }
                   });
}

void RepositoryScanner::scan_tasks(const files::Directory& parent, const SourcePath& path,
                                   bool archived) {
    for_each_entry(parent, "tasks", path,
                   [&](const files::Directory& folder, const files::DirectoryEntry& entry,
                       const SourcePath& entry_path) {
                       const auto lifecycle = lifecycle_folder(entry.name, archived);
                       // The lookup goes by name alone, so the type is tested too: a regular file
                       // named "completed" has a lifecycle but is still reported.
                       if (lifecycle && entry.type == files::EntryType::directory) {
                           // A task's lifecycle comes from this folder and is passed on from here,
                           // because the task's file name does not carry it.
                           scan_document_directory(scan_, folder, entry.name, entry_path,
                                                   ArtifactKind::task, lifecycle, archived);
                       } else {
                           unknown_entry(entry_path);
                       }
                   });
}

void RepositoryScanner::scan_knowledge(const files::Directory& parent, const SourcePath& path,
                                       bool archived) {
    for_each_entry(parent, "knowledge", path,
                   [&](const files::Directory& folder, const files::DirectoryEntry& entry,
                       const SourcePath& entry_path) {
                       if (is_folder(entry, "repo")) {
                           scan_repo(folder, entry_path, archived);
                       } else {
                           unknown_entry(entry_path);
                       }
                   });
}

void RepositoryScanner::scan_repo(const files::Directory& parent, const SourcePath& path,
                                  bool archived) {
    for_each_entry(parent, "repo", path,
                   [&](const files::Directory& folder, const files::DirectoryEntry& entry,
                       const SourcePath& entry_path) {
                       if (is_folder(entry, "notes")) {
                           // Notes and decisions have no lifecycle, hence the empty value; the
                           // folder name alone settles the artifact kind.
                           scan_document_directory(scan_, folder, entry.name, entry_path,
                                                   ArtifactKind::note, std::nullopt, archived);
                       } else if (is_folder(entry, "decisions")) {
                           scan_document_directory(scan_, folder, entry.name, entry_path,
                                                   ArtifactKind::decision, std::nullopt, archived);
                       } else if (is_folder(entry, "skills")) {
                           scan_skills_directory(scan_, folder, entry.name, entry_path, archived);
                       } else {
                           unknown_entry(entry_path);
                       }
                   });
}

// Structural entries are never links, and their names must be UTF-8.
bool RepositoryScanner::is_classified(const files::DirectoryEntry& entry, const SourcePath& path) {
    // The link test runs before the name test, so a link whose name is also not UTF-8 yields the
    // link report and returns at once. A link called "tasks" is therefore reported instead of
    // being taken for the folder.
    if (entry.type == files::EntryType::symlink) {
        scan_.report(path, Kind::symlink_entry, kLinkedStructuralEntry);
        return false;
    }
    return has_utf8_name(scan_, entry, path);
}

// Shared by the levels below ".ai", whose message differs from the one for strays in ".ai" itself.
void RepositoryScanner::unknown_entry(const SourcePath& path) {
    scan_.report(path, Kind::non_canonical_entry, kUnknownEntry);
}

}  // namespace tovra::memory::source::detail
