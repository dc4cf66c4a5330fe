#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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
};

// One record asked for by key, expected to be of `kind`.
struct RecordRead {
    std::string key;
    std::string kind;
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

}  // namespace tovra::native::cache
