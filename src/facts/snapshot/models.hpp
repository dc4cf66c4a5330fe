#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace tovra::facts::snapshot {

// One Python file found by the walk. Paths and parts are the operating system's bytes.
struct WalkedEntry {
    std::string path;  // the root as passed in, joined with the entry's names below it
    std::optional<std::string> canonical_path;               // absent when resolution failed
    std::optional<std::vector<std::string>> relative_parts;  // canonical path below the root
};

struct RepositoryObservationIndex;
struct RepositoryObservation;
class ResolvedDirectories;

// One recorded question about the repository's file system.
struct RepositoryObservationQuery {
    std::string query_path;  // repository-relative, "/"-separated, "." for the root
    std::string kind;        // "exists", "is_dir", "is_file", "source", "glob", "python_anchor",
                             // "directory_entries"
    std::optional<std::string> pattern;  // "glob" only
    bool recursive = false;              // "glob" only

    // The answer from the index, or nothing when the question has none.
    std::optional<RepositoryObservation> observe(const RepositoryObservationIndex& index) const;
};

// No value (a file that cannot be read), a flag, a fingerprint, or repository-relative paths.
using ObservationAnswer = std::variant<std::monostate, bool, std::string, std::vector<std::string>>;

struct RepositoryObservation {
    std::string dependency_path;  // the resolved target, repository-relative
    ObservationAnswer answer;

    bool operator==(const RepositoryObservation&) const = default;
};

// A snapshot of the directories the queries need, taken by one walk. Immutable once built.
struct RepositoryObservationIndex {
    std::string root;  // canonical absolute path
    // Every entry of every covered directory, grouped by directory in covered order, each group
    // in listing order.
    std::vector<std::string> covered_paths;
    // The traversal roots and every directory below them, in expansion order.
    std::vector<std::string> covered_directories;
    // The entries of each directory that has at least one, in listing order.
    std::unordered_map<std::string, std::vector<std::string>> directory_entries;
    // Regular files, and symbolic links whose target is a regular file (sorted by bytes).
    std::set<std::string> files;
    // "." and every directory found (a link to a directory is not one).
    std::unordered_set<std::string> directories;

    // Walks what the queries need below `root`; nothing when `root` cannot be made canonical.
    // With `directories`, the directories to walk are resolved through it.
    static std::optional<RepositoryObservationIndex> build(
        const std::string& root, const std::vector<RepositoryObservationQuery>& queries,
        ResolvedDirectories* directories = nullptr);

    // The answer to one query, or nothing when it has none: the target is outside the root or
    // cannot be resolved, the kind is unknown, or a "glob" has no valid pattern.
    std::optional<RepositoryObservation> observe(const RepositoryObservationQuery& query) const;
    // The same, targets resolved through `directories` (one of them for all the questions asked
    // together, see resolved_directories.hpp).
    std::optional<RepositoryObservation> observe(const RepositoryObservationQuery& query,
                                                 ResolvedDirectories& directories) const;
};

}  // namespace tovra::facts::snapshot
