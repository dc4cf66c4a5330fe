#include "native/cache/detail/generation/observation_check.hpp"

#include <algorithm>
#include <atomic>
#include <vector>

#include "facts/snapshot/build_repository_observation_index.hpp"
#include "facts/snapshot/resolved_directories.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::native::cache::detail::generation {
namespace {

namespace snapshot = facts::snapshot;

// Observations asked together by one task: each resolves its path on the file system, a few
// system calls a component, so shares of them are asked side by side on the worker pool.
constexpr std::size_t kObservationShare = 32;

struct AnswerMatches {
    const CanonicalValue& stored;

    bool operator()(std::monostate) const { return stored.is_null(); }
    bool operator()(bool fresh) const { return stored.as_bool() == fresh; }
    bool operator()(const std::string& fresh) const {
        const std::string* text = stored.as_str();
        return text != nullptr && *text == fresh;
    }
    bool operator()(const std::vector<std::string>& fresh) const {
        const CanonicalValue::List* items = stored.items();
        return items != nullptr &&
               std::equal(fresh.begin(), fresh.end(), items->begin(), items->end(),
                          [](const std::string& path, const CanonicalValue& item) {
                              const std::string* text = item.as_str();
                              return text != nullptr && *text == path;
                          });
    }
};

snapshot::RepositoryObservationQuery query_of(const NativeDependencyKey& key) {
    return snapshot::RepositoryObservationQuery{key.query_path, key.kind, key.pattern,
                                                key.recursive};
}

// The questions of an observation map, with one snapshot of the repository that answers them.
class RecordedQuestions {
  public:
    RecordedQuestions(const std::string& repo_root, const ObservationMap& observations)
        : observations_(observations) {
        if (observations.observations.empty()) {
            return;
        }
        queries_.reserve(observations.observations.size());
        for (const NativeDependencyObservation& observation : observations.observations) {
            queries_.push_back(query_of(observation.key));
        }
        index_ = snapshot::build_repository_observation_index(repo_root, queries_, &directories_);
    }

    // False when there is nothing to ask or the repository root cannot be resolved.
    bool answerable() const { return index_.has_value(); }

    // Whether the i-th observation of the map still holds; only when answerable().
    bool still_holds(std::size_t i) const {
        return state_matches(index_->observe(queries_[i], directories_),
                             observations_.observations[i]);
    }

  private:
    const ObservationMap& observations_;
    std::vector<snapshot::RepositoryObservationQuery> queries_;
    std::optional<snapshot::RepositoryObservationIndex> index_;
    // The directories of the targets, each resolved once for this asking of the questions.
    mutable snapshot::ResolvedDirectories directories_;
};

}  // namespace

bool state_matches(const std::optional<snapshot::RepositoryObservation>& fresh,
                   const NativeDependencyObservation& stored) {
    return fresh && fresh->dependency_path == stored.dependency_path &&
           std::visit(AnswerMatches{stored.answer}, fresh->answer);
}

FreshResults observe_dependencies(const std::string& repo_root,
                                  const ObservationMap& observations) {
    FreshResults fresh;
    const RecordedQuestions questions(repo_root, observations);
    if (!questions.answerable()) {
        return fresh;
    }
    // Asked in shares side by side, as a replay asks them, every one of them.
    const std::size_t count = observations.observations.size();
    std::vector<char> holds(count, 0);
    platform::workers::for_each_index(
        (count + kObservationShare - 1) / kObservationShare, [&](std::size_t share) {
            const std::size_t end = std::min(count, (share + 1) * kObservationShare);
            for (std::size_t i = share * kObservationShare; i < end; ++i) {
                holds[i] = questions.still_holds(i) ? 1 : 0;
            }
        });
    fresh.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        fresh.emplace(observations.observations[i].key, holds[i] != 0);
    }
    return fresh;
}

bool observations_are_current(const std::string& repo_root, const ObservationMap& observations) {
    if (observations.observations.empty()) {
        return true;
    }
    const RecordedQuestions questions(repo_root, observations);
    if (!questions.answerable()) {
        return false;
    }
    // The first observation found that no longer holds settles it; the shares not yet asked are
    // not asked.
    const std::size_t count = observations.observations.size();
    std::atomic<bool> stale{false};
    platform::workers::for_each_index(
        (count + kObservationShare - 1) / kObservationShare, [&](std::size_t share) {
            const std::size_t end = std::min(count, (share + 1) * kObservationShare);
            for (std::size_t i = share * kObservationShare;
                 i < end && !stale.load(std::memory_order_relaxed); ++i) {
                if (!questions.still_holds(i)) {
                    stale.store(true, std::memory_order_relaxed);
                }
            }
        });
    return !stale.load();
}

}  // namespace tovra::native::cache::detail::generation
