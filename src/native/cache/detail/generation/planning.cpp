/*
 * Works out which targets must be evaluated again and which results carry over from a stored
 * generation. An entry is retained when its target still has the same source fingerprint;
 * edit_plan reuses retained entries as they are, while result_plan first checks each one's result
 * record and the observations it depends on. Those checks share one FreshObservations, which asks
 * the repository on first need and keeps the answers. The helper sets and maps hold views into
 * targets and entries, so these must stay in place while a plan is built.
 */
#include "native/cache/detail/generation/planning.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "native/cache/detail/generation/observation_check.hpp"
#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/detail/records/schema_fields.hpp"
#include "native/cache/record_store.hpp"

namespace tovra::native::cache::detail::generation {
namespace {

using PathSet = std::unordered_set<std::string_view>;
using EntriesByPath = std::unordered_map<std::string_view, const NativeIndexEntry*>;

// The map points into `entries`, which must outlive it and not be resized. When a path is
// repeated, emplace keeps the first entry.
EntriesByPath entries_by_path(const std::vector<NativeIndexEntry>& entries) {
    EntriesByPath by_path;
    by_path.reserve(entries.size());
    for (const NativeIndexEntry& entry : entries) {
        by_path.emplace(entry.path, &entry);
    }
    return by_path;
}

// The paths of targets or index entries.
template <class Items>
PathSet paths_of(const Items& items) {
    PathSet paths;
    paths.reserve(items.size());
    for (const auto& item : items) {
        paths.insert(item.path);
    }
    return paths;
}

// Indexed files that are no longer targets.
std::uint64_t removed_count(const std::vector<NativeIndexEntry>& entries,
                            const std::vector<GenerationTarget>& targets) {
    const PathSet targeted = paths_of(targets);
    return std::count_if(entries.begin(), entries.end(), [&](const NativeIndexEntry& entry) {
        return !targeted.contains(entry.path);
    });
}

// The target paths, in order, that are not reused.
std::vector<std::string> paths_to_evaluate(const std::vector<GenerationTarget>& targets,
                                           const PathSet& reused) {
    std::vector<std::string> paths;
    for (const GenerationTarget& target : targets) {
        if (!reused.contains(target.path)) {
            paths.push_back(target.path);
        }
    }
    return paths;
}

template <class Predicate>
std::uint64_t count_paths(const std::vector<std::string>& paths, Predicate&& predicate) {
    return std::count_if(paths.begin(), paths.end(), predicate);
}

// What became of the retained entries of a results plan.
struct ResultChecks {
    // In the order of the retained entries. check_result appends here and to `payloads` together,
    // which keeps the two aligned by index.
    std::vector<NativeIndexEntry> survivors;
    std::vector<CanonicalValue> payloads;  // one per survivor
    // Paths whose record is absent, does not decode for the entry, or gives no payload;
    // result_plan counts them as uncached.
    std::unordered_set<std::string> damaged;
    // Paths whose record decoded but names a dependency that no longer holds; result_plan counts
    // them as invalidated.
    std::unordered_set<std::string> stale;
};

// Requests the records in the order of `retained`, because result_plan pairs the two by index.
// Gives nothing when the read as a whole fails, and `metrics` is then left as it was.
std::optional<std::vector<std::optional<DecodedRecord>>> read_result_records(
    const std::string& repo_root, const std::vector<NativeIndexEntry>& retained,
    std::uint64_t maximum_decoded_bytes, CacheMetrics& metrics) {
    // Having nothing to read is a success with an empty list, not a failure, so result_plan still
    // goes on to a plan, one that evaluates every target.
    if (retained.empty()) {
        return std::vector<std::optional<DecodedRecord>>();
    }
    std::vector<RecordRead> reads;
    reads.reserve(retained.size());
    for (const NativeIndexEntry& entry : retained) {
        // Index entries hold fingerprints, so every entry has its key.
        reads.push_back({*records::result_record_key(entry.result_fingerprint),
                         std::string(records::kFileResultKind)});
    }
    auto outcome = read_records(repo_root, reads, maximum_decoded_bytes);
    if (!outcome) {
        return std::nullopt;
    }
    metrics += outcome->metrics;
    return std::move(outcome->records);
}

// Checks one retained entry against its result record and files it in `checks`.
void check_result(std::optional<DecodedRecord> record, const NativeIndexEntry& entry,
                  std::string_view global_fingerprint, const ObservationMap& observations,
                  FreshObservations& fresh, ResultChecks& checks) {
    const auto keys = record ? records::decode_file_result_dependencies(
                                   *record, entry, global_fingerprint, observations)
                             : std::nullopt;
    if (!keys) {
        checks.damaged.insert(entry.path);
        return;
    }
    // A record without dependencies passes without asking anything. The first key checked may set
    // off the repository query inside `fresh`.
    if (!std::all_of(keys->begin(), keys->end(),
                     [&](const NativeDependencyKey& key) { return fresh.holds(key); })) {
        checks.stale.insert(entry.path);
        return;
    }
    // This moves the payload out of the record, so it has to follow the decoding above, which
    // reads the record.
    auto payload =
        records::resolved_file_payload(std::move(record->payload), entry.path, *keys, observations);
    if (!payload) {
        checks.damaged.insert(entry.path);
        return;
    }
    checks.survivors.push_back(entry);
    checks.payloads.push_back(std::move(*payload));
}

// Targets whose indexed file changed: no source fingerprint, or another one.
std::uint64_t changed_count(const std::vector<GenerationTarget>& targets,
                            const EntriesByPath& indexed) {
    return std::count_if(targets.begin(), targets.end(), [&](const GenerationTarget& target) {
        const auto found = indexed.find(target.path);
        // A target that is not indexed is new rather than changed; result_plan counts it as
        // uncached.
        return found != indexed.end() &&
               target.source_fingerprint != found->second->source_fingerprint;
    });
}

}  // namespace

// Asks the repository on the first call and remembers the outcome, even an empty one, so every
// later check is judged by the same answers.
const FreshResults& FreshObservations::results() {
    if (!results_) {
        results_ = observe_dependencies(repo_root_, observations_);
    }
    return *results_;
}

// A key without a fresh answer counts as not holding, which covers both an unrecorded key and a
// repository that could not be observed.
bool FreshObservations::holds(const NativeDependencyKey& key) {
    const FreshResults& fresh = results();
    const auto found = fresh.find(key);
    return found != fresh.end() && found->second;
}

// The size comparison tells an empty map, where 0 == 0 holds, from a failed observation, which
// gives no results for a map that has some.
bool FreshObservations::all_hold() {
    const FreshResults& fresh = results();
    return fresh.size() == observations_.observations.size() &&
           std::all_of(fresh.begin(), fresh.end(),
                       [](const auto& result) { return result.second; });
}

// The result follows target order, not index order, and holds copies, so it does not depend on
// `entries` afterwards.
std::vector<NativeIndexEntry> retained_entries(const std::vector<GenerationTarget>& targets,
                                               const std::vector<NativeIndexEntry>& entries) {
    const EntriesByPath indexed = entries_by_path(entries);
    std::vector<NativeIndexEntry> retained;
    for (const GenerationTarget& target : targets) {
        const auto found = indexed.find(target.path);
        if (found != indexed.end() &&
            target.source_fingerprint == found->second->source_fingerprint) {
            retained.push_back(*found->second);
        }
    }
    return retained;
}

// Both tests are needed: with targets a and b retained and entries a, b and c, the sizes agree at
// 2, but c was removed and the answer is false.
bool everything_retained(const std::vector<GenerationTarget>& targets,
                         const std::vector<NativeIndexEntry>& entries,
                         const std::vector<NativeIndexEntry>& retained) {
    return retained.size() == targets.size() && removed_count(entries, targets) == 0;
}

// Without a stored generation to lean on, every target is evaluated and counted as uncached;
// nothing is reused or invalidated.
NativeGenerationPlan cold_plan(const std::vector<GenerationTarget>& targets) {
    NativeGenerationPlan plan;
    plan.mode = GenerationMode::cold;
    plan.to_evaluate = paths_to_evaluate(targets, {});
    plan.uncached_count = plan.to_evaluate.size();
    return plan;
}

// Reuses retained entries without reading their result records. With targets a, b, c and entries
// a, b, d, where only a is retained, b and c are evaluated: 1 reused, 1 uncached (c) and 2
// invalidated (d removed, b changed).
NativeGenerationPlan edit_plan(std::vector<CanonicalValue> contributions,
                               std::string index_fingerprint,
                               const std::vector<GenerationTarget>& targets,
                               const std::vector<NativeIndexEntry>& entries,
                               std::vector<NativeIndexEntry> retained) {
    NativeGenerationPlan plan;
    plan.mode = GenerationMode::edit;
    plan.index_fingerprint = std::move(index_fingerprint);
    const PathSet retained_paths = paths_of(retained);
    // A contribution without a text path, or for a file that is not retained, is dropped.
    for (CanonicalValue& contribution : contributions) {
        const std::string* path = records::string_field(contribution, "path");
        if (path != nullptr && retained_paths.contains(*path)) {
            plan.contributions.push_back(std::move(contribution));
        }
    }
    plan.to_evaluate = paths_to_evaluate(targets, retained_paths);
    const PathSet indexed = paths_of(entries);
    const auto is_indexed = [&](const std::string& path) { return indexed.contains(path); };
    plan.reused_count = retained.size();
    plan.uncached_count = plan.to_evaluate.size() - count_paths(plan.to_evaluate, is_indexed);
    plan.invalidated_count =
        removed_count(entries, targets) + count_paths(plan.to_evaluate, is_indexed);
    // Moved last, since the count above needs its size and `retained_paths` views its strings.
    plan.retained_entries = std::move(retained);
    return plan;
}

// Gives nothing when the result records cannot be read at all; a single bad record just sends its
// own target back to evaluation.
std::optional<NativeGenerationPlan> result_plan(
    const std::string& repo_root, std::string_view global_fingerprint,
    const std::vector<GenerationTarget>& targets, const StoredGeneration& stored,
    const std::vector<NativeIndexEntry>& retained, FreshObservations& fresh,
    std::uint64_t maximum_decoded_bytes, CacheMetrics& metrics) {
    auto result_records = read_result_records(repo_root, retained, maximum_decoded_bytes, metrics);
    if (!result_records) {
        return std::nullopt;
    }
    ResultChecks checks;
    for (std::size_t i = 0; i < retained.size(); ++i) {
        check_result(std::move((*result_records)[i]), retained[i], global_fingerprint,
                     stored.observations, fresh, checks);
    }
    NativeGenerationPlan plan;
    plan.mode = GenerationMode::results;
    plan.index_fingerprint = stored.index_fingerprint;
    const PathSet reused = paths_of(checks.survivors);
    plan.to_evaluate = paths_to_evaluate(targets, reused);
    const EntriesByPath indexed = entries_by_path(stored.index.entries);
    plan.reused_count = reused.size();
    // Damaged entries are indexed with an unchanged fingerprint, so they need the second test to
    // be counted here.
    plan.uncached_count = count_paths(plan.to_evaluate, [&](const std::string& path) {
        return !indexed.contains(path) || checks.damaged.contains(path);
    });
    // The three terms do not overlap: removed files are no targets, changed ones were never
    // retained, and stale ones were retained with an equal fingerprint.
    plan.invalidated_count = removed_count(stored.index.entries, targets) +
                             changed_count(targets, indexed) + checks.stale.size();
    plan.retained_entries = std::move(checks.survivors);
    plan.cached_payloads = std::move(checks.payloads);
    return plan;
}

}  // namespace tovra::native::cache::detail::generation
