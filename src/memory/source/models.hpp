#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory/source/types.hpp"

namespace tovra::memory::source {

// The name of a document independent of where it lies: the kind's identity word, ":" and the
// creation timestamp of the file name (task:20240229T235959_000001Z), or "skill:" and the skill
// name. Compared and ordered bytewise.
using DocumentIdentity = std::string;

// An instant as the operating system reports it: whole seconds and nanoseconds (0 to 999999999)
// relative to the Unix epoch, possibly before it.
struct TimePoint {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    friend bool operator==(const TimePoint&, const TimePoint&) = default;
};

// One canonical document: a task, a note, a decision, or the "SKILL.md" of a skill bundle.
struct DiscoveredDocument {
    DocumentIdentity identity;
    std::string filesystem_path;           // the caller's root joined with ".ai" and the names
    std::string repository_relative_path;  // "/"-joined UTF-8 names below the root
    bool archived = false;                 // below ".ai/_archive"
    std::string basename;                  // the file name; "SKILL.md" for skills
    std::string slug;                      // for a skill, the skill name
    std::string content_sha256;            // of the bytes read, 64 lowercase hex digits
    TimePoint modified_at;
    std::optional<TimePoint> changed_at;            // absent when it cannot be represented
    std::uint64_t byte_size = 0;                    // the number of bytes read and hashed
    std::optional<std::string> creation_timestamp;  // 23 characters; absent for skills
    ArtifactKind artifact_kind = ArtifactKind::task;
    std::optional<TaskLifecycle> lifecycle;  // tasks only
    GitTracking git_tracking = GitTracking::unavailable;
    std::optional<TaskCategory> task_category;  // tasks only
};

// One support file of a skill bundle: any regular file in the bundle but its top "SKILL.md".
struct DiscoveredSkillFile {
    DocumentIdentity skill_identity;
    std::string filesystem_path;
    std::string repository_relative_path;
    bool archived = false;
    std::string bundle_relative_path;  // "/"-joined below the bundle folder, e.g. scripts/run.sh
    std::string content_sha256;
    TimePoint modified_at;
    std::optional<TimePoint> changed_at;
    std::uint64_t byte_size = 0;
    GitTracking git_tracking = GitTracking::unavailable;
};

// One problem found by discovery.
struct DiscoveryDiagnostic {
    std::string path;  // repository-relative, or the full path made valid UTF-8 when it has none
    std::string message;
    DiscoveryDiagnosticKind kind = DiscoveryDiagnosticKind::non_canonical_entry;

    friend bool operator==(const DiscoveryDiagnostic&, const DiscoveryDiagnostic&) = default;
};

// What discovery returns: documents and skill files sorted by the bytes of their
// repository-relative paths, diagnostics by path, kind and message.
struct DiscoveryResult {
    std::vector<DiscoveredDocument> documents;
    std::vector<DiscoveredSkillFile> skill_files;
    std::vector<DiscoveryDiagnostic> diagnostics;
};

// The parts of a valid document file name.
struct DocumentName {
    std::string creation_timestamp;  // YYYYMMDDTHHMMSS_ffffffZ
    std::string slug;
    std::optional<TaskCategory> task_category;  // present exactly for tasks
};

}  // namespace tovra::memory::source
