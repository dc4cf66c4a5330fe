#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "native/cache/types.hpp"
#include "platform/json/value.hpp"

namespace tovra::native::cache {

// The in-memory form of every record payload: a JSON-shaped value whose integers are decimal
// texts and whose object entries keep their order.
using CanonicalValue = platform::json::Value;

// The deepest payload a record can hold: its document wraps it in one more object, and the whole
// document must stay within the JSON reader's bound.
inline constexpr std::size_t kMaximumPayloadDepth = platform::json::kMaximumDepth - 1;

// A stored record that passed verification.
struct DecodedRecord {
    std::string kind;         // the kind the caller asked for
    std::string fingerprint;  // SHA-256 of the blob exactly as stored, lowercase hexadecimal
    CanonicalValue payload;
    // Given instead of the payload (then null) where the read asked for it (RecordRead::
    // as_document): the record's document, its canonical JSON text, held by `document_bytes`.
    std::string_view document = {};
    std::shared_ptr<const void> document_bytes = nullptr;
};

// One record asked for by key, expected to be of `kind`.
struct RecordRead {
    std::string key;
    std::string kind;
    // A large record whose blob this process has verified before is handed over as its document,
    // not read into a payload, for a reader that uses the canonical text as it is.
    bool as_document = false;
};

// One record to store.
struct EncodedWrite {
    std::string key;
    std::string kind;
    std::string data;          // the encoded blob
    bool insert_only = false;  // the key must not exist yet (otherwise insert or replace)
};

// What one read-modify-write stores. Keys under `prune_prefix` that are neither retained nor
// written are deleted; `deleted_keys` are deleted unless written by the same mutation.
struct CacheMutation {
    std::vector<EncodedWrite> writes;
    std::vector<std::string> retained_keys;
    std::vector<std::string> deleted_keys;
    std::optional<std::string> prune_prefix;
};

// What the decision of a read-modify-write answers, having seen the records it read.
struct AbortMutation {};    // roll back; the store reads as unavailable
struct DeclineMutation {};  // roll back; nothing to change
using MutationDecision = std::variant<AbortMutation, DeclineMutation, CacheMutation>;

// The storage counters of one operation, always reported in this order.
struct CacheMetrics {
    std::uint64_t requested = 0;       // reads of the batch, once the database was reached
    std::uint64_t bytes_read = 0;      // data bytes of every row the key queries returned
    std::uint64_t written = 0;         // writes executed
    std::uint64_t bytes_written = 0;   // data bytes of those writes
    std::uint64_t prefix_matches = 0;  // keys the prune query returned, written keys included
    std::uint64_t deleted = 0;         // keys handed to deletion, whether or not a row existed

    friend bool operator==(const CacheMetrics&, const CacheMetrics&) = default;

    // Adds another operation's counters, counter by counter.
    CacheMetrics& operator+=(const CacheMetrics& other) {
        requested += other.requested;
        bytes_read += other.bytes_read;
        written += other.written;
        bytes_written += other.bytes_written;
        prefix_matches += other.prefix_matches;
        deleted += other.deleted;
        return *this;
    }
};

// The answer of a batch read: one record or miss per read, in read order.
struct ReadOutcome {
    std::vector<std::optional<DecodedRecord>> records;
    CacheMetrics metrics;
};

// The answer of a read-modify-write that reached the store: the mutation it applied (nothing
// when the decision declined) and the counters.
struct MutationOutcome {
    std::optional<CacheMutation> applied;
    CacheMetrics metrics;
};

// One file of a check generation, as the index record lists it.
struct NativeIndexEntry {
    std::string path;
    std::string source_fingerprint;  // of the file's source text
    std::string result_fingerprint;  // names the file's result record (see file_result_identity)
    std::string record_fingerprint;  // of the file's result record blob

    friend bool operator==(const NativeIndexEntry&, const NativeIndexEntry&) = default;
};

// The identity of one recorded file-system question. An absent pattern differs from an empty one.
struct NativeDependencyKey {
    std::string query_path;  // repository-relative, "." for the root
    std::string kind;
    std::optional<std::string> pattern;
    bool recursive = false;

    friend bool operator==(const NativeDependencyKey&, const NativeDependencyKey&) = default;
};

struct NativeDependencyKeyHash {
    std::size_t operator()(const NativeDependencyKey& key) const noexcept;
};

// One answer the repository gave to a question, recorded for the file that asked it.
struct NativeDependencyObservation {
    std::string requester_path;
    NativeDependencyKey key;
    std::string dependency_path;  // the resolved target, repository-relative
    CanonicalValue answer;
};

// Recorded observations by key: every key once, in the order keys first appeared.
struct ObservationMap {
    std::vector<NativeDependencyObservation> observations;
    std::unordered_map<NativeDependencyKey, std::size_t, NativeDependencyKeyHash> positions;

    const NativeDependencyObservation* find(const NativeDependencyKey& key) const {
        const auto found = positions.find(key);
        return found == positions.end() ? nullptr : &observations[found->second];
    }
};

// For every key of an observation map that could be asked again: whether its recorded
// observation still holds.
using FreshResults = std::unordered_map<NativeDependencyKey, bool, NativeDependencyKeyHash>;

// An index record that passed validation.
struct DecodedIndex {
    std::vector<NativeIndexEntry> entries;  // strictly ascending by path
    std::optional<std::string> dependencies_fingerprint;
    std::optional<std::string> collection_fingerprint;
};

// What one evaluation handed in by the front end contributes to a publication.
struct NativePublicationCandidate {
    std::string path;
    std::string source_fingerprint;
    std::vector<NativeDependencyObservation> observations;  // each asked by `path`, keys distinct
    CanonicalValue file_payload;  // the evaluation, its dependencies as reference objects
    // What the file adds to the collection: made from `file_payload` once its result record is
    // encoded (its lists moved, not copied; see publication::encode_results); absent before, and
    // when the file has nothing to collect.
    std::optional<CanonicalValue> contribution;
};

// The evaluations of a publication that can be stored, and what became of the others.
struct NativePublicationPreparation {
    std::vector<NativePublicationCandidate> candidates;  // in evaluation order
    std::uint64_t skipped_count = 0;                     // evaluations that were None or unusable
    bool rejected = false;                               // an evaluation was unusable
};

// Everything a publication stores, and the generation it must build on.
struct PublicationRequest {
    std::string global_fingerprint;
    std::vector<NativeIndexEntry> retained_entries;  // in the caller's order
    std::vector<NativePublicationCandidate> candidates;
    std::uint64_t skipped_count = 0;
    bool rejected = false;
    // The fingerprint of the index record the plan was built from; absent to build on whatever
    // is stored.
    std::optional<std::string> expected_index_fingerprint;
    std::uint64_t maximum_decoded_bytes = 0;
    // Keep every stored observation, not only those the retained files refer to.
    bool keep_all_observations = false;
};

// What a publication did.
struct NativePublicationResult {
    std::uint64_t published_count = 0;  // candidates stored; 0 when nothing was written
    std::uint64_t skipped_count = 0;
    bool not_applied = true;  // nothing was written
    bool rejected = false;    // an evaluation was unusable, or the publication was refused
    std::optional<std::string> new_index_fingerprint;  // of the index record written
};

// What the front end rendered for a check, stored for the generation it was rendered from. The
// outputs (tens of megabytes on a large project) are the caller's texts, read while the call
// that stores them runs.
struct NativeCheckSurface {
    std::vector<std::string> targets;
    std::string_view plain_output;
    std::string_view color_output;
    std::int64_t exit_code = 0;
};

// One target of a check: a repository-relative path and the fingerprint of its current source
// (absent when it could not be read; such a target is never reused).
struct GenerationTarget {
    std::string path;
    std::optional<std::string> source_fingerprint;
};

// A stored check output handed back unchanged.
struct NativeReplay {
    std::vector<std::string> targets;
    std::string plain_output;
    std::string color_output;
    std::int64_t exit_code = 0;
    std::string index_fingerprint;  // of the index record the output was rendered for
};

// What the front end must evaluate and what it may reuse, in the order of the targets.
struct NativeGenerationPlan {
    GenerationMode mode = GenerationMode::cold;
    std::optional<std::string> index_fingerprint;  // of the stored index; absent when cold
    std::vector<NativeIndexEntry> retained_entries;
    std::vector<CanonicalValue> cached_payloads;  // results mode: one per retained entry
    std::vector<CanonicalValue> contributions;    // edit mode: those of retained paths
    std::vector<std::string> to_evaluate;
    std::uint64_t reused_count = 0;
    std::uint64_t uncached_count = 0;
    std::uint64_t invalidated_count = 0;
};

}  // namespace tovra::native::cache
