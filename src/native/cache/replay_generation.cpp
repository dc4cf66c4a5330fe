#include "native/cache/replay_generation.hpp"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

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
                                    const DecodedCallback& decoded = {},
                                    const std::function<bool()>& proceed = {}) {
    auto outcome =
        read_records(repo_root, {first, second}, maximum_decoded_bytes, decoded, proceed);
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

// The index read and checked on a thread of its own, while the calling thread fetches the output
// and the dependencies (the largest records, whose memory stays with the calling thread). Its
// error, if any, is raised again on the calling thread by `finish`; without a thread of its own,
// the check runs on the calling thread when it is first needed.
class IndexReading {
  public:
    explicit IndexReading(std::function<bool()> check) : check_(std::move(check)) {
        try {
            thread_ = std::thread([this] { settle(); });
        } catch (const std::system_error&) {
            // No thread to be had: the index is read first, as a serial check does.
        }
    }
    IndexReading(const IndexReading&) = delete;
    IndexReading& operator=(const IndexReading&) = delete;
    ~IndexReading() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // Whether the index is current, once it is known.
    bool current() {
        if (!thread_.joinable()) {
            settle();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        settled_.wait(lock, [this] { return verdict_.has_value(); });
        return *verdict_;
    }

    // Waits for the end of the check; raises its error.
    void finish() {
        if (thread_.joinable()) {
            thread_.join();
        } else {
            settle();
        }
        if (error_) {
            std::rethrow_exception(std::exchange(error_, nullptr));
        }
    }

  private:
    void settle() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (started_) {
                return;
            }
            started_ = true;
        }
        bool current = false;
        try {
            current = check_();
        } catch (...) {
            error_ = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            verdict_ = current;
        }
        settled_.notify_all();
    }

    std::function<bool()> check_;
    std::mutex mutex_;
    std::condition_variable settled_;
    bool started_ = false;
    std::optional<bool> verdict_;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace

std::optional<ReplayOutcome> build_replay_generation(const std::string& repo_root,
                                                     std::string_view global_fingerprint,
                                                     const std::vector<GenerationTarget>& targets,
                                                     std::uint64_t maximum_decoded_bytes) {
    std::optional<DecodedIndex> index;
    // The dependencies the index names are checked against the file system as soon as they are
    // decoded, while the output (the largest record by far) may still be decoding. Decoding
    // starts only once the index is known and current.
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
    // The output and the dependencies are fetched from the store while the index is read and
    // checked.
    std::optional<RecordPair> fixed;
    IndexReading reading([&] {
        fixed = read_pair(repo_root,
                          records::record_read(records::kMetadataKey, records::kMetadataKind),
                          records::record_read(records::kIndexKey, records::kIndexKind),
                          maximum_decoded_bytes);
        index = fixed ? current_index(*fixed, global_fingerprint, targets) : std::nullopt;
        return index.has_value();
    });
    auto stored =
        read_pair(repo_root, records::record_read(records::kOutputKey, records::kOutputKind),
                  records::record_read(records::kDependenciesKey, records::kDependenciesKind),
                  maximum_decoded_bytes, check_observations, [&] { return reading.current(); });
    reading.finish();
    if (!index) {
        return std::nullopt;
    }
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
