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

// A thread that fetches the output and the dependencies while the calling thread reads and
// checks the index, and decodes them only once the index is found current (see `open`). Its
// error, if any, is raised again on the calling thread; without a thread of its own, the reading
// runs on the calling thread once the gate is open.
class StoredReading {
  public:
    explicit StoredReading(std::function<void(const std::function<bool()>&)> read)
        : read_(std::move(read)) {
        try {
            thread_ = std::thread([this] {
                try {
                    read_([this] { return wait_for_gate(); });
                } catch (...) {
                    error_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: read after the index, as a serial check does.
        }
    }
    StoredReading(const StoredReading&) = delete;
    StoredReading& operator=(const StoredReading&) = delete;
    ~StoredReading() {
        open(false);
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // Lets the reading decode (`current`) or answer misses; then waits for its end.
    void finish(bool current) {
        open(current);
        if (thread_.joinable()) {
            thread_.join();
        } else if (current) {
            read_({});
        }
        if (error_) {
            std::rethrow_exception(std::exchange(error_, nullptr));
        }
    }

  private:
    void open(bool current) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (verdict_) {
                return;
            }
            verdict_ = current;
        }
        opened_.notify_all();
    }
    bool wait_for_gate() {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return verdict_.has_value(); });
        return *verdict_;
    }

    std::function<void(const std::function<bool()>&)> read_;
    std::mutex mutex_;
    std::condition_variable opened_;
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
    std::optional<RecordPair> stored;
    StoredReading reading([&](const std::function<bool()>& proceed) {
        stored =
            read_pair(repo_root, records::record_read(records::kOutputKey, records::kOutputKind),
                      records::record_read(records::kDependenciesKey, records::kDependenciesKind),
                      maximum_decoded_bytes, check_observations, proceed);
    });
    const auto fixed = read_pair(
        repo_root, records::record_read(records::kMetadataKey, records::kMetadataKind),
        records::record_read(records::kIndexKey, records::kIndexKind), maximum_decoded_bytes);
    index = fixed ? current_index(*fixed, global_fingerprint, targets) : std::nullopt;
    reading.finish(index.has_value());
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
