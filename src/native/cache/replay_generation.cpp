#include "native/cache/replay_generation.hpp"

#include "native/cache/detail/generation/observation_check.hpp"
#include "native/cache/detail/generation/replay_checks.hpp"
#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/detail/records/observations.hpp"
#include "native/cache/record_store.hpp"

namespace tovra::native::cache {
namespace {

namespace records = detail::records;
namespace generation = detail::generation;

// The two records of one batch read, both present, with the read's counters.
struct RecordPair {
    DecodedRecord first;
    DecodedRecord second;
    CacheMetrics metrics;
};

std::optional<RecordPair> read_pair(const std::string& repo_root, const RecordRead& first,
                                    const RecordRead& second, std::uint64_t maximum_decoded_bytes,
                                    const DecodedCallback& decoded = {}) {
    auto outcome = read_records(repo_root, {first, second}, maximum_decoded_bytes, decoded);
    if (!outcome || !outcome->records[0] || !outcome->records[1]) {
        return std::nullopt;
    }
    return RecordPair{std::move(*outcome->records[0]), std::move(*outcome->records[1]),
                      outcome->metrics};
}

// The stored generation's index, when it is current for the global fingerprint and describes
// exactly the targets.
std::optional<DecodedIndex> current_index(const RecordPair& fixed,
                                          std::string_view global_fingerprint,
                                          const std::vector<GenerationTarget>& targets) {
    if (!records::metadata_is_current(fixed.first, global_fingerprint)) {
        return std::nullopt;
    }
    auto index = records::decode_index(fixed.second, global_fingerprint);
    if (!index || !generation::current_manifest(index->entries, targets)) {
        return std::nullopt;
    }
    return index;
}

std::optional<ObservationMap> recorded_observations(const DecodedRecord& dependencies) {
    auto observations = records::decode_observations(dependencies.payload);
    if (!observations) {
        return std::nullopt;
    }
    return records::observation_map(std::move(*observations));
}

}  // namespace

std::optional<ReplayOutcome> build_replay_generation(const std::string& repo_root,
                                                     std::string_view global_fingerprint,
                                                     const std::vector<GenerationTarget>& targets,
                                                     std::uint64_t maximum_decoded_bytes) {
    const auto fixed = read_pair(
        repo_root, records::record_read(records::kMetadataKey, records::kMetadataKind),
        records::record_read(records::kIndexKey, records::kIndexKind), maximum_decoded_bytes);
    const auto index = fixed ? current_index(*fixed, global_fingerprint, targets) : std::nullopt;
    if (!index) {
        return std::nullopt;
    }
    // The dependencies the index names are checked against the file system as soon as they are
    // decoded, while the output (the largest record by far) may still be decoding.
    bool observed = false;
    const auto check_observations = [&](std::size_t read,
                                        const std::optional<DecodedRecord>& dependencies) {
        if (read != 1 || !dependencies ||
            index->dependencies_fingerprint != dependencies->fingerprint) {
            return;
        }
        const auto observations = recorded_observations(*dependencies);
        observed = observations && generation::observations_are_current(repo_root, *observations);
    };
    auto stored =
        read_pair(repo_root, records::record_read(records::kOutputKey, records::kOutputKind),
                  records::record_read(records::kDependenciesKey, records::kDependenciesKind),
                  maximum_decoded_bytes, check_observations);
    // The output must name the index of the first read, and that index the dependencies of the
    // second: a generation published between the two reads cannot mix in.
    if (!stored || index->dependencies_fingerprint != stored->second.fingerprint) {
        return std::nullopt;
    }
    auto replay = generation::current_output(stored->first, global_fingerprint,
                                             fixed->second.fingerprint, targets);
    if (!replay || !observed) {
        return std::nullopt;
    }
    CacheMetrics metrics = fixed->metrics;
    metrics += stored->metrics;
    return ReplayOutcome{std::move(*replay), metrics};
}

}  // namespace tovra::native::cache
