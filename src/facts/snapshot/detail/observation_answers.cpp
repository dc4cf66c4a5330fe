// Answering one query: resolve its target, then answer by kind, from the live file system for
// "exists", "is_dir", "is_file" and "source" and from the index for the others.

#include "facts/snapshot/detail/fingerprints.hpp"
#include "facts/snapshot/detail/matching.hpp"
#include "facts/snapshot/detail/repository_paths.hpp"
#include "facts/snapshot/models.hpp"
#include "facts/snapshot/resolved_directories.hpp"
#include "platform/files/path_status.hpp"

namespace tovra::facts::snapshot {
namespace {

namespace files = platform::files;

std::optional<files::EntryType> live_type(const std::string& path) {
    const auto status = files::path_status(path, files::Links::follow);
    return status ? std::optional(status.value().type) : std::nullopt;
}

ObservationAnswer source_fingerprint(const std::string& path) {
    if (auto fingerprint = detail::file_fingerprint(path)) {
        return std::move(*fingerprint);
    }
    return std::monostate{};
}

std::vector<std::string> stored_entries(const RepositoryObservationIndex& index,
                                        const std::string& query_path) {
    const auto found = index.directory_entries.find(query_path);
    return found == index.directory_entries.end() ? std::vector<std::string>{} : found->second;
}

// The answer for the query's kind at the resolved target; nothing for an unknown kind or a glob
// without a valid pattern.
std::optional<ObservationAnswer> answer(const RepositoryObservationIndex& index,
                                        const RepositoryObservationQuery& query,
                                        const std::string& target) {
    const std::string& kind = query.kind;
    if (kind == "exists") {
        return live_type(target).has_value();
    }
    if (kind == "is_dir") {
        return live_type(target) == files::EntryType::directory;
    }
    if (kind == "is_file") {
        return live_type(target) == files::EntryType::regular;
    }
    if (kind == "source") {
        return source_fingerprint(target);
    }
    if (kind == "directory_entries") {
        return stored_entries(index, query.query_path);
    }
    if (kind == "python_anchor") {
        return detail::python_anchor_answer(index, query.query_path);
    }
    if (kind == "glob") {
        if (auto paths = detail::glob_answer(index, query)) {
            return std::move(*paths);
        }
    }
    return std::nullopt;
}

// The answer to one query (see RepositoryObservationIndex::observe), targets resolved through
// `directories` when given.
std::optional<RepositoryObservation> observe_through(const RepositoryObservationIndex& index,
                                                     const RepositoryObservationQuery& query,
                                                     ResolvedDirectories* directories) {
    const auto target = detail::join_query_path(index.root, query.query_path);
    if (!target) {
        return std::nullopt;
    }
    // Resolved first: a target that leads outside the repository is never read.
    const auto resolved = detail::resolve_target(*target, directories);
    if (!resolved) {
        return std::nullopt;
    }
    auto dependency_path = detail::repository_relative_value(index.root, *resolved);
    if (!dependency_path) {
        return std::nullopt;
    }
    auto found = answer(index, query, *resolved);
    if (!found) {
        return std::nullopt;
    }
    return RepositoryObservation{std::move(*dependency_path), std::move(*found)};
}

}  // namespace

std::optional<RepositoryObservation> RepositoryObservationIndex::observe(
    const RepositoryObservationQuery& query) const {
    return observe_through(*this, query, nullptr);
}

std::optional<RepositoryObservation> RepositoryObservationIndex::observe(
    const RepositoryObservationQuery& query, ResolvedDirectories& directories) const {
    return observe_through(*this, query, &directories);
}

std::optional<RepositoryObservation> RepositoryObservationQuery::observe(
    const RepositoryObservationIndex& index) const {
    return index.observe(*this);
}

}  // namespace tovra::facts::snapshot
