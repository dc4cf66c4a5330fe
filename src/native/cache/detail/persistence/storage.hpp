#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "native/cache/models.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::native::cache::detail::persistence {

// One stored row: its kind column and its blob, copied or read in place (see StoredRows).
struct StoredRow {
    std::string kind;
    std::string data;
    std::optional<std::string_view> in_place;
    std::string_view blob() const { return in_place ? *in_place : std::string_view(data); }
};

// The rows fetched, by key. The blob of the last row a scan of the first rows takes is not
// copied: it is read where SQLite assembled it, and the scan's statement stands on that row, so
// that the blob lives as long as these rows do (and the connection), or until `release`.
struct StoredRows {
    std::unordered_map<std::string, StoredRow> by_key;
    std::optional<platform::sqlite::Statement> standing;

    // Lets go of the row read in place, whose blob is gone then; before the connection writes.
    void release();
};

// The rows of the keys (a few keys looked for among the first rows of the table first, the
// others asked in chunks of at most 500 keys), adding the length of every
// returned blob to `bytes_read`. Nothing on any SQL error, or when a column does not hold the
// type the cache writes.
std::optional<StoredRows> fetch_rows(platform::sqlite::Connection& connection,
                                     const std::vector<RecordRead>& reads, CacheMetrics& metrics);

// One verified record or miss per read, in read order: a hit needs a row of the key whose kind
// column equals the read's kind and whose blob decodes as a record of that kind (as its document
// where the read asks for it and the blob was verified before, see RecordRead). `decoded`, when
// given, is called with each read's index and outcome as soon as it is known.
std::vector<std::optional<DecodedRecord>> decode_reads(
    const StoredRows& rows, const std::vector<RecordRead>& reads,
    std::uint64_t maximum_decoded_bytes,
    const std::function<void(std::size_t, const std::optional<DecodedRecord>&)>& decoded = {});

// Every write key is a valid record key and no key occurs twice.
bool valid_writes(const std::vector<EncodedWrite>& writes);

// Executes the writes in order (an insert-only write of an existing key fails); adds to `written`
// and `bytes_written` when all succeeded. False at the first failure.
bool publish_writes(platform::sqlite::Connection& connection,
                    const std::vector<EncodedWrite>& writes, CacheMetrics& metrics);

// Deletes the keys in chunks of at most 500; `deleted` counts them all first, whether or not a
// row existed.
bool delete_keys(platform::sqlite::Connection& connection, const std::vector<std::string>& keys,
                 CacheMetrics& metrics);

// Applies the mutation inside the caller's write transaction: checks every key, writes, prunes
// the keys below the prune prefix that are neither retained nor written, deletes the deleted keys
// that were not written. False at the first refusal or failure.
bool apply_mutation(platform::sqlite::Connection& connection, const CacheMutation& mutation,
                    CacheMetrics& metrics);

}  // namespace tovra::native::cache::detail::persistence
