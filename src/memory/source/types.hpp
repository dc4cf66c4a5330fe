#pragma once

#include <cstdint>
#include <string_view>

namespace tovra::memory::source {

// What a memory document is.
enum class ArtifactKind : std::uint8_t {
    task = 0,
    note = 1,
    decision = 2,
    skill = 3,
};

// The category of a task, taken from the prefix of its file name.
enum class TaskCategory : std::uint8_t {
    spike = 0,
    fix = 1,
    performance = 2,
    feature = 3,
    refactor = 4,
    chore = 5,
};

// Where a task stands, taken from the folder it lies in.
enum class TaskLifecycle : std::uint8_t {
    not_started = 0,
    in_progress = 1,
    completed = 2,
    cancelled = 3,
    superseded = 4,
};

// How Git sees a source file.
enum class GitTracking : std::uint8_t {
    tracked = 0,
    ignored_repository = 1,  // by a ".gitignore" in the work tree
    ignored_local = 2,       // by "info/exclude" of the repository
    ignored_global = 3,      // by the user's global excludes file, or another file
    untracked = 4,
    unavailable = 5,  // no repository, or Git could not tell
};

// What discovery found wrong with an entry of the memory folder.
enum class DiscoveryDiagnosticKind : std::uint8_t {
    root_markdown_file = 0,
    non_canonical_entry = 1,
    non_portable_path = 2,
    unparsable_file_name = 3,
    invalid_timestamp = 4,
    missing_artifact_prefix = 5,
    missing_task_category = 6,
    invalid_slug = 7,
    reserved_skill_name = 8,
    symlink_entry = 9,
    non_regular_entry = 10,
    missing_skill_document = 11,
    filesystem_error = 12,
    duplicate_identity = 13,
    duplicate_basename = 14,
    case_collision = 15,
};

// The word of a kind in identities and in the index: "task", "note", "decision", "skill".
std::string_view identity_word(ArtifactKind kind);
// The name of a kind in messages: "Task", "Note", "Decision", "Skill".
std::string_view display_name(ArtifactKind kind);

// The index's text of a category ("spike", "fix", "performance", ...) and its file-name prefix
// ("SPIKE-", "FIX-", "PERF-", ...).
std::string_view stored_text(TaskCategory category);
std::string_view file_name_prefix(TaskCategory category);

// The folder name and index text of a lifecycle: "not-started", "in-progress", ...
std::string_view stored_text(TaskLifecycle lifecycle);

// The index's text of a tracking state: "tracked", "ignored-repository", ...
std::string_view stored_text(GitTracking tracking);

}  // namespace tovra::memory::source
