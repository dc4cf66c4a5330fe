#include "native/cache/detail/publication/publication.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "native/cache/detail/publication/collection_copy.hpp"
#include "native/cache/detail/publication/publication_merge.hpp"
#include "native/cache/detail/records/collection_spans.hpp"
#include "native/cache/detail/records/document.hpp"
#include "native/cache/detail/records/findings.hpp"
#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/detail/records/observations.hpp"
#include "native/cache/detail/records/verified_blobs.hpp"
#include "native/cache/record_codec.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::native::cache::detail::publication {
namespace {

namespace records = detail::records;
using Record = std::optional<DecodedRecord>;

// The records a publication read, by role.
struct PublicationRecords {
    Record metadata;
    Record index;
    Record dependencies;  // absent as well when not read
    Record collection;
    std::vector<Record> results;  // one per retained entry, in their order
};

PublicationRecords split_records(std::vector<Record> read, bool stored_findings_read) {
    PublicationRecords split;
    auto next = read.begin();
    auto take = [&]() -> Record { return next != read.end() ? std::move(*next++) : Record(); };
    split.metadata = take();
    split.index = take();
    if (stored_findings_read) {
        split.dependencies = take();
        split.collection = take();
    }
    split.results.assign(std::make_move_iterator(next), std::make_move_iterator(read.end()));
    return split;
}

// The index of the stored generation, when its metadata and index are current.
std::optional<DecodedIndex> stored_index(const PublicationRecords& read,
                                         std::string_view global_fingerprint) {
    if (!read.metadata || !read.index ||
        !records::metadata_is_current(*read.metadata, global_fingerprint)) {
        return std::nullopt;
    }
    return records::decode_index(*read.index, global_fingerprint);
}

// The publication builds on the generation the caller expects: the stored index record itself
// when a fingerprint is given, else anything stored, or nothing when no file is kept.
bool builds_on_expected(const PublicationRecords& read, const std::optional<DecodedIndex>& stored,
                        const PublicationRequest& request) {
    if (request.expected_index_fingerprint) {
        return stored && read.index->fingerprint == *request.expected_index_fingerprint;
    }
    return stored || request.retained_entries.empty();
}

// Every retained entry is the stored entry of its path, fingerprints and all.
bool retained_entries_are_stored(const std::vector<NativeIndexEntry>& retained,
                                 const std::optional<DecodedIndex>& stored) {
    if (retained.empty()) {
        return true;
    }
    if (!stored) {
        return false;
    }
    std::unordered_map<std::string_view, const NativeIndexEntry*> by_path;
    by_path.reserve(stored->entries.size());
    for (const NativeIndexEntry& entry : stored->entries) {
        by_path.emplace(entry.path, &entry);
    }
    return std::all_of(retained.begin(), retained.end(), [&](const NativeIndexEntry& entry) {
        const auto found = by_path.find(entry.path);
        return found != by_path.end() && *found->second == entry;
    });
}

// The record, when the stored index names it.
const DecodedRecord* named_record(const Record& record,
                                  const std::optional<std::string>& named_fingerprint) {
    return record && named_fingerprint == record->fingerprint ? &*record : nullptr;
}

// The observations of the stored generation's dependencies record; none when there is no stored
// generation or the record is absent, not the one the index names, or invalid.
std::vector<NativeDependencyObservation> prior_observations(
    const PublicationRecords& read, const std::optional<DecodedIndex>& stored) {
    const DecodedRecord* record =
        stored ? named_record(read.dependencies, stored->dependencies_fingerprint) : nullptr;
    auto observations = record ? records::decode_observations(record->payload) : std::nullopt;
    return observations ? std::move(*observations) : std::vector<NativeDependencyObservation>{};
}

// The keys the retained files' result records refer to; nothing when the stored observations
// disagree among themselves or a retained result record is missing or invalid.
std::optional<DependencyKeySet> referenced_keys(
    const PublicationRecords& read, const std::vector<NativeDependencyObservation>& prior,
    const PublicationRequest& request) {
    const auto map = records::observation_map(prior);
    if (!map) {
        return std::nullopt;
    }
    // Each record is checked on its own, side by side on the worker pool: a large project keeps
    // thousands of files, each with its findings to validate.
    std::vector<std::optional<std::vector<NativeDependencyKey>>> dependencies(
        request.retained_entries.size());
    platform::workers::for_each_index(dependencies.size(), [&](std::size_t i) {
        const Record& result = read.results[i];
        if (result) {
            dependencies[i] = records::decode_file_result_dependencies(
                *result, request.retained_entries[i], request.global_fingerprint, *map);
        }
    });
    DependencyKeySet keys;
    for (auto& file : dependencies) {
        if (!file) {
            return std::nullopt;
        }
        keys.insert(std::make_move_iterator(file->begin()), std::make_move_iterator(file->end()));
    }
    return keys;
}

// The contributions of the stored generation's collection record, read as values; none when the
// record is invalid.
std::vector<CanonicalValue> prior_contributions(DecodedRecord collection) {
    auto contributions = records::decode_collection(std::move(collection));
    return contributions ? std::move(*contributions) : std::vector<CanonicalValue>{};
}

std::optional<EncodedWrite> record_write(std::string_view key, std::string_view kind,
                                         CanonicalValue payload,
                                         std::uint64_t maximum_decoded_bytes) {
    auto blob = encode_canonical_record(kind, std::move(payload), maximum_decoded_bytes);
    if (!blob) {
        return std::nullopt;
    }
    return encoded_write(key, kind, std::move(*blob));
}

CanonicalValue one_member(std::string_view name, CanonicalValue value) {
    CanonicalValue::Object members;
    members.emplace_back(std::string(name), std::move(value));
    return CanonicalValue::object(std::move(members));
}

// The blob of the new collection record: the contributions of the stored generation's collection
// record for the retained paths, replaced or joined by the candidates' (see merged_contributions).
// No stored contribution is kept when there is no stored generation, or the record is absent, not
// the one the index names, or invalid. A record read as its document, which this process found
// valid before, has its contributions copied as they lie in it; any other is read as values.
// Nothing (the publication aborts) when the record does not encode.
std::optional<std::string> collection_blob(PublicationRecords& read,
                                           const std::optional<DecodedIndex>& stored,
                                           const std::unordered_set<std::string_view>& retained,
                                           PublicationRequest& request) {
    const bool named =
        stored && named_record(read.collection, stored->collection_fingerprint) != nullptr;
    if (named && !read.collection->document.empty()) {
        DecodedRecord& collection = *read.collection;
        if (records::is_validated(collection.fingerprint, records::kCollectionKind)) {
            if (auto spans = records::contribution_spans(collection.document)) {
                return copied_collection_blob(*spans, retained, request.candidates,
                                              request.maximum_decoded_bytes);
            }
        }
        auto payload = records::read_document(collection.document, records::kCollectionKind);
        if (!payload) {
            return std::nullopt;  // cannot be, for a document verified before
        }
        collection.payload = std::move(*payload);
    }
    auto contributions =
        merged_contributions(named ? prior_contributions(std::move(*read.collection))
                                   : std::vector<CanonicalValue>{},
                             retained, std::move(request.candidates));
    return encode_canonical_record(
        records::kCollectionKind,
        one_member("contributions", CanonicalValue::list(std::move(contributions))),
        request.maximum_decoded_bytes);
}

// The new generation as it is written.
class GenerationWriter {
  public:
    GenerationWriter(const PublicationRequest& request, const std::optional<DecodedIndex>& stored)
        : request_(request), stored_(stored), entries_(request.retained_entries) {
        if (stored) {
            for (const NativeIndexEntry& entry : stored->entries) {
                old_results_.insert(entry.result_fingerprint);
            }
        }
    }

    // One result record per candidate, in candidate order, and the new index entries in path
    // order; false when a record did not encode or two entries share a path.
    bool write_results(std::vector<std::optional<EncodedResult>> results) {
        if (results.size() != request_.candidates.size()) {
            return false;
        }
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (!results[i]) {
                return false;
            }
            write_result(request_.candidates[i], std::move(*results[i]));
        }
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const auto& a, const auto& b) { return a.path < b.path; });
        return std::adjacent_find(entries_.begin(), entries_.end(),
                                  [](const auto& a, const auto& b) { return a.path == b.path; }) ==
               entries_.end();
    }

    // The dependencies, collection (its blob given), index and metadata records, in that order;
    // the index names the first two. False when a record does not encode.
    bool write_fixed_records(const std::vector<NativeDependencyObservation>& observations,
                             std::string collection_blob) {
        CanonicalValue::List observed;
        observed.reserve(observations.size());
        for (const NativeDependencyObservation& observation : observations) {
            observed.push_back(records::observation_value(observation, observation.requester_path));
        }
        const auto dependencies =
            write_fixed(records::kDependenciesKey, records::kDependenciesKind,
                        one_member("observations", CanonicalValue::list(std::move(observed))));
        if (!dependencies) {
            return false;
        }
        writes_.push_back(encoded_write(records::kCollectionKey, records::kCollectionKind,
                                        std::move(collection_blob)));
        const std::string collection = hex_digest(writes_.back().data);
        return write_fixed(records::kIndexKey, records::kIndexKind,
                           index_payload(*dependencies, collection)) &&
               write_fixed(records::kMetadataKey, records::kMetadataKind,
                           one_member("global_fingerprint",
                                      CanonicalValue::string(request_.global_fingerprint)));
    }

    // The mutation: the writes, every new entry's result record kept, the stored generation's
    // other result records deleted, and without a stored generation every other result record
    // pruned. Nothing when an entry names no valid key.
    std::optional<CacheMutation> mutation() && {
        CacheMutation mutation;
        std::unordered_set<std::string_view> new_results;
        for (const NativeIndexEntry& entry : entries_) {
            auto key = records::result_record_key(entry.result_fingerprint);
            if (!key) {
                return std::nullopt;
            }
            mutation.retained_keys.push_back(std::move(*key));
            new_results.insert(entry.result_fingerprint);
        }
        if (stored_) {
            for (const NativeIndexEntry& entry : stored_->entries) {
                if (!new_results.contains(entry.result_fingerprint)) {
                    mutation.deleted_keys.push_back(
                        *records::result_record_key(entry.result_fingerprint));
                }
            }
        } else {
            mutation.prune_prefix = std::string(records::kResultsFolder);
        }
        mutation.writes = std::move(writes_);
        return mutation;
    }

  private:
    void write_result(const NativePublicationCandidate& candidate, EncodedResult result) {
        // A result the stored generation already names may be stored under its key as it is.
        // Without a stored generation every result record is replaced or pruned, so one left
        // behind (by a damaged index, say) is simply written again.
        const bool insert_only = stored_ && !old_results_.contains(result.result_fingerprint);
        writes_.push_back(EncodedWrite{*records::result_record_key(result.result_fingerprint),
                                       std::string(records::kFileResultKind),
                                       std::move(result.blob), insert_only});
        entries_.push_back(NativeIndexEntry{candidate.path, candidate.source_fingerprint,
                                            std::move(result.result_fingerprint),
                                            std::move(result.record_fingerprint)});
    }

    // Writes a fixed record; its fingerprint, or nothing when it does not encode.
    std::optional<std::string> write_fixed(std::string_view key, std::string_view kind,
                                           CanonicalValue payload) {
        auto write = record_write(key, kind, std::move(payload), request_.maximum_decoded_bytes);
        if (!write) {
            return std::nullopt;
        }
        writes_.push_back(std::move(*write));
        return hex_digest(writes_.back().data);
    }

    CanonicalValue index_payload(const std::string& dependencies, const std::string& collection) {
        CanonicalValue::List entries;
        entries.reserve(entries_.size());
        for (const NativeIndexEntry& entry : entries_) {
            entries.push_back(index_entry_value(entry));
        }
        return CanonicalValue::object({
            {"collection_fingerprint", CanonicalValue::string(collection)},
            {"dependencies_fingerprint", CanonicalValue::string(dependencies)},
            {"entries", CanonicalValue::list(std::move(entries))},
            {"global_fingerprint", CanonicalValue::string(request_.global_fingerprint)},
        });
    }

    const PublicationRequest& request_;
    const std::optional<DecodedIndex>& stored_;
    std::vector<NativeIndexEntry> entries_;
    std::unordered_set<std::string_view> old_results_;
    std::vector<EncodedWrite> writes_;
};

}  // namespace

EncodedWrite encoded_write(std::string_view key, std::string_view kind, std::string data) {
    return EncodedWrite{std::string(key), std::string(kind), std::move(data), false};
}

bool reads_stored_findings(const PublicationRequest& request) {
    return !request.retained_entries.empty() || request.keep_all_observations;
}

std::optional<std::vector<RecordRead>> publication_reads(const PublicationRequest& request) {
    std::vector<RecordRead> reads{
        records::record_read(records::kMetadataKey, records::kMetadataKind),
        records::record_read(records::kIndexKey, records::kIndexKind)};
    if (reads_stored_findings(request)) {
        reads.push_back(
            records::record_read(records::kDependenciesKey, records::kDependenciesKind));
        // Its contributions are copied as they lie in its document where that can be done.
        RecordRead collection =
            records::record_read(records::kCollectionKey, records::kCollectionKind);
        collection.as_document = true;
        reads.push_back(std::move(collection));
    }
    for (const NativeIndexEntry& entry : request.retained_entries) {
        auto key = records::result_record_key(entry.result_fingerprint);
        if (!key) {
            return std::nullopt;
        }
        reads.push_back(RecordRead{std::move(*key), std::string(records::kFileResultKind)});
    }
    return reads;
}

std::vector<std::optional<EncodedResult>> encode_results(PublicationRequest& request) {
    std::vector<std::optional<EncodedResult>> results(request.candidates.size());
    platform::workers::for_each_index(results.size(), [&](std::size_t i) {
        NativePublicationCandidate& candidate = request.candidates[i];
        sort_objects(candidate.file_payload);
        auto blob = encode_decoded(records::kFileResultKind, candidate.file_payload,
                                   request.maximum_decoded_bytes);
        if (!blob) {
            return;
        }
        // The payload is written: its lists move into the file's contribution.
        candidate.contribution =
            records::collection_contribution(std::move(candidate.file_payload), candidate.path);
        std::string record = hex_digest(*blob);
        std::string result = records::file_result_identity(request.global_fingerprint, record);
        results[i] = EncodedResult{std::move(*blob), std::move(record), std::move(result)};
    });
    return results;
}

std::optional<CacheMutation> build_mutation(std::vector<std::optional<DecodedRecord>> records,
                                            PublicationRequest& request,
                                            std::vector<std::optional<EncodedResult>> results) {
    PublicationRecords read = split_records(std::move(records), reads_stored_findings(request));
    const auto stored = stored_index(read, request.global_fingerprint);
    if (!builds_on_expected(read, stored, request) ||
        !retained_entries_are_stored(request.retained_entries, stored) ||
        read.results.size() != request.retained_entries.size()) {
        return std::nullopt;
    }
    auto prior = prior_observations(read, stored);
    DependencyKeySet referenced;
    if (!request.keep_all_observations) {
        auto keys = referenced_keys(read, prior, request);
        if (!keys) {
            return std::nullopt;
        }
        referenced = std::move(*keys);
    }
    auto observations = merged_observations(std::move(prior), request.keep_all_observations,
                                            referenced, request.candidates);
    if (!observations) {
        return std::nullopt;
    }
    GenerationWriter writer(request, stored);
    if (!writer.write_results(std::move(results))) {
        return std::nullopt;
    }
    std::unordered_set<std::string_view> retained_paths;
    for (const NativeIndexEntry& entry : request.retained_entries) {
        retained_paths.insert(entry.path);
    }
    auto collection = collection_blob(read, stored, retained_paths, request);
    if (!collection || !writer.write_fixed_records(*observations, std::move(*collection))) {
        return std::nullopt;
    }
    return std::move(writer).mutation();
}

}  // namespace tovra::native::cache::detail::publication
