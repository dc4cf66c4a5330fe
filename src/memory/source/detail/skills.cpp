/*
 * Turns the bundles of a skills folder into one document record each, plus a record for every
 * other file kept. The skills folder is listed at once, but each accepted bundle becomes a
 * deferred step that fills the scan it is handed, so records appear only once `run_deferred` has
 * run. Within a step, a stack of open folders drives the walk. Support files are added as they are
 * met and taken back at the end if the bundle gave no readable skill document.
 */
#include "memory/source/detail/skills.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "memory/source/detail/filesystem.hpp"
#include "memory/source/detail/messages.hpp"
#include "memory/source/document_names.hpp"

namespace tovra::memory::source::detail {
namespace {

namespace files = platform::files;
using Kind = DiscoveryDiagnosticKind;

// Compared exactly, so "skill.md" is an ordinary support file.
constexpr std::string_view kSkillDocument = "SKILL.md";

// Walks one skill bundle, depth first in name order. The walk keeps its own stack, so a bundle
// of any depth is walked without deep recursion, and a folder met again below itself (through a
// bind mount) is reported instead of walked forever.
class SkillScanner {
  public:
    // `identity_` is built from the member `skill_name_`, not from the moved-from parameter, so
    // `skill_name_` must stay declared before it.
    SkillScanner(DiscoveryScan& scan, bool archived, std::string skill_name)
        : scan_(scan),
          archived_(archived),
          skill_name_(std::move(skill_name)),
          identity_(document_identity(ArtifactKind::skill, skill_name_)) {}

    // Walks the bundle; tells whether its skill document was found and read.
    bool scan_skill_files(ListedFolder bundle);

  private:
    // One level of the walk. It owns its open folder, so every folder from the bundle down to the
    // current one stays open until its frame is popped.
    struct Frame {
        ListedFolder folder;
        files::FileStatus status;  // identifies the folder on the walk's path
        // Index of the entry to visit next; the walk resumes here once a subfolder is finished.
        std::size_t next = 0;
    };

    void visit(const Frame& frame, const files::DirectoryEntry& entry);
    void enter(const Frame& frame, const files::DirectoryEntry& entry, const SourcePath& path);
    bool is_on_path(const files::FileStatus& status) const;
    std::optional<SourceMetadata> loaded_file(const files::Directory& folder,
                                              const std::string& name, const SourcePath& path);
    void add_skill_document(SourceMetadata source, const SourcePath& path);
    void add_support_file(SourceMetadata source, const SourcePath& path);

    DiscoveryScan& scan_;
    bool archived_;
    std::string skill_name_;
    DocumentIdentity identity_;
    // The bundle's own portable path, cut from the front of support file paths.
    std::string bundle_portable_;
    std::vector<Frame> stack_;
    bool found_document_ = false;
};

// Serves one bundle per scanner: the stack, the prefix and the found flag are not reset for a
// second call.
bool SkillScanner::scan_skill_files(ListedFolder bundle) {
    // Without a portable path for the bundle no path below it has one either; `loaded_file` then
    // turns every file away and the prefix is not used.
    bundle_portable_ = bundle.path.portable.value_or("");
    // Asks the opened folder, not its name, so the identity belongs to the very folder whose
    // entries are walked.
    auto status = bundle.directory.status();
    if (!status) {
        scan_.report(bundle.path, Kind::filesystem_error, kCannotInspectDirectory,
                     status.error().text());
        return false;
    }
    stack_.push_back(Frame{std::move(bundle), status.value()});
    while (!stack_.empty()) {
        Frame& frame = stack_.back();
        // An empty folder is popped on its first turn; popping the bundle's own frame ends the
        // walk.
        if (frame.next == frame.folder.entries.size()) {
            stack_.pop_back();
            continue;
        }
        // `next` is advanced before the visit, because a push during it may move the frames to new
        // storage.
        const files::DirectoryEntry& entry = frame.folder.entries[frame.next++];
        visit(frame, entry);  // may push a frame: `frame` is not used afterwards
    }
    return found_document_;
}

void SkillScanner::visit(const Frame& frame, const files::DirectoryEntry& entry) {
    const SourcePath path = frame.folder.path.child(entry.name);
    switch (entry.type) {
        case files::EntryType::directory:
            enter(frame, entry, path);
            return;
        case files::EntryType::regular:
            if (auto source = loaded_file(frame.folder.directory, entry.name, path)) {
                // Only the bundle's own folder is on the stack at size 1, so a SKILL.md in a
                // subfolder counts as a support file.
                const bool is_skill_document = stack_.size() == 1 && entry.name == kSkillDocument;
                if (is_skill_document) {
                    add_skill_document(std::move(*source), path);
                } else {
                    add_support_file(std::move(*source), path);
                }
            }
            return;
        case files::EntryType::symlink:
            scan_.report(path, Kind::symlink_entry, kLinkedSkillContent);
            return;
        case files::EntryType::other:
            break;
    }
    scan_.report(path, Kind::non_regular_entry, kIrregularSkillContent);
}

// Puts a subfolder on the stack, where the main loop takes it up before the rest of the current
// folder. Problems are reported and skip this subfolder alone.
void SkillScanner::enter(const Frame& frame, const files::DirectoryEntry& entry,
                         const SourcePath& path) {
    auto folder = sorted_directory_entries(scan_, frame.folder.directory, entry.name, path);
    if (!folder) {
        return;
    }
    auto status = folder->directory.status();
    if (!status) {
        scan_.report(path, Kind::filesystem_error, kCannotInspectDirectory, status.error().text());
        return;
    }
    // Must precede the push, or a folder mounted below itself would be entered again and again.
    if (is_on_path(status.value())) {
        scan_.report(path, Kind::filesystem_error, kCannotReadDirectory, kDirectoryLoop);
        return;
    }
    stack_.push_back(Frame{std::move(*folder), status.value()});
}

// Device and inode are compared together, as inode numbers are unique only within one file system.
// Only the folders now on the stack count, so one reached through two separate branches is walked
// twice.
bool SkillScanner::is_on_path(const files::FileStatus& status) const {
    return std::any_of(stack_.begin(), stack_.end(), [&](const Frame& frame) {
        return frame.status.device == status.device && frame.status.inode == status.inode;
    });
}

std::optional<SourceMetadata> SkillScanner::loaded_file(const files::Directory& folder,
                                                        const std::string& name,
                                                        const SourcePath& path) {
    // The read comes before the path check, so a file that fails both is reported once, as a read
    // error.
    auto metadata = source_metadata(folder, name);
    if (!metadata) {
        scan_.report(path, Kind::filesystem_error, kCannotReadSkillContent, metadata.error());
        return std::nullopt;
    }
    // `fill_source_fields` dereferences the portable path, so a file without one must not get past
    // here.
    if (!path.portable) {
        scan_.report(path, Kind::non_portable_path, kNotUtf8Component);
        return std::nullopt;
    }
    return std::move(metadata).value();
}

void SkillScanner::add_skill_document(SourceMetadata source, const SourcePath& path) {
    DiscoveredDocument document;
    fill_source_fields(document, std::move(source), path, archived_);
    document.identity = identity_;
    document.basename = kSkillDocument;
    document.slug = skill_name_;
    document.artifact_kind = ArtifactKind::skill;
    scan_.result().documents.push_back(std::move(document));
    // Reached only after a successful read; an unreadable SKILL.md leaves the flag false and costs
    // the bundle its support files.
    found_document_ = true;
}

void SkillScanner::add_support_file(SourceMetadata source, const SourcePath& path) {
    DiscoveredSkillFile file;
    fill_source_fields(file, std::move(source), path, archived_);
    file.skill_identity = identity_;
    // Every name below the bundle is UTF-8, as the portable path shows.
    file.bundle_relative_path = path.portable->substr(bundle_portable_.size() + 1);
    // With the bundle at ".ai/skills/foo" (14 characters), ".ai/skills/foo/docs/a.md" is cut at
    // 15, past the slash, and leaves "docs/a.md".
    scan_.result().skill_files.push_back(std::move(file));
}

// A skills folder holds only bundle folders with valid skill names.
bool is_bundle_entry(DiscoveryScan& scan, const files::DirectoryEntry& entry,
                     const SourcePath& path) {
    // The tests run in a fixed order and stop at the first failure, so an entry gets one
    // diagnostic: a link is reported as a link whatever its name.
    if (entry.type == files::EntryType::symlink) {
        scan.report(path, Kind::symlink_entry, kLinkedBundle);
        return false;
    }
    if (!has_utf8_name(scan, entry, path)) {
        return false;
    }
    if (entry.type != files::EntryType::directory) {
        scan.report(path, Kind::non_canonical_entry, kNotABundle);
        return false;
    }
    // The validator's answer is itself the diagnostic kind; no answer means the name is valid.
    if (const auto problem = validate_skill_name(entry.name)) {
        scan.report(path, *problem, kBadSkillName);
        return false;
    }
    return true;
}

// Walks one bundle; without a readable SKILL.md, none of its files count and that is reported.
void scan_bundle(DiscoveryScan& scan, const files::Directory& skills, const std::string& name,
                 const SourcePath& bundle_path, bool archived) {
    // Marks where this bundle's files begin. If the scan holds 3 and the walk adds 2, a failure
    // erases from index 3 and leaves the earlier ones.
    const std::size_t files_before = scan.result().skill_files.size();
    auto bundle = sorted_directory_entries(scan, skills, name, bundle_path);
    const bool found =
        bundle && SkillScanner(scan, archived, name).scan_skill_files(std::move(*bundle));
    // Only the support files are withdrawn; diagnostics from the walk stay, and this one comes
    // after them.
    if (!found) {
        auto& skill_files = scan.result().skill_files;
        skill_files.erase(skill_files.begin() + static_cast<std::ptrdiff_t>(files_before),
                          skill_files.end());
        scan.report(bundle_path.child(kSkillDocument), Kind::missing_skill_document,
                    kMissingSkillDocument);
    }
}

}  // namespace

void scan_skills_directory(DiscoveryScan& scan, const files::Directory& parent,
                           const std::string& name, const SourcePath& path, bool archived) {
    auto folder = sorted_directory_entries(scan, parent, name, path);
    if (!folder) {
        return;
    }
    // The steps run after this function has returned, so the folder is handed to the scan, which
    // keeps it open and the reference valid until they are done.
    const files::Directory& skills = scan.keep(std::move(folder->directory));
    for (files::DirectoryEntry& entry : folder->entries) {
        // Built before the name is moved into the step below.
        SourcePath bundle_path = path.child(entry.name);
        if (!is_bundle_entry(scan, entry, bundle_path)) {
            continue;
        }
        // A bundle's skill document can only lie in the bundle, so each bundle is walked on its
        // own.
        scan.defer([&skills, bundle = std::move(entry.name), bundle_path = std::move(bundle_path),
                    archived](DiscoveryScan& own) {
            // Writes to `own`, not to the outer `scan`: steps may run at the same time on several
            // threads.
            scan_bundle(own, skills, bundle, bundle_path, archived);
        });
    }
}

}  // namespace tovra::memory::source::detail
