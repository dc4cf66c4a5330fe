#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "native/cache/models.hpp"

namespace tovra::native::cache {

// The record store of one repository: `.tovra/cache/v4.db` below `repo_root`. Storage trouble
// never throws: every failure answers nothing (unavailable) or a miss. Every call opens its own
// connection and closes it before returning, so any number of calls may run at once; across
// processes SQLite's locking (write-ahead log, "BEGIN IMMEDIATE", a 1-second busy timeout) keeps
// every change whole.

// One verified record or miss per read, in read order, and the counters. Nothing when a read key
// is not a valid record key (before any file access), when the file cannot be opened or read, or
// when it is an empty, unstamped file. Without a cache file every read misses and the counters
// are zero; a foreign file answers misses with the counters of the reads.
// `decoded`, when given, is called with each read's index and outcome as soon as that read is
// decoded, on the thread that decoded it and possibly while other reads are still decoding
// (never twice at once for one read); it is called only when the reads reached the records.
// `proceed`, when given, is called once the rows are fetched and before any is decoded; when it
// answers false, every read misses (with the counters of the fetch) and nothing is decoded.
using DecodedCallback = std::function<void(std::size_t, const std::optional<DecodedRecord>&)>;
std::optional<ReadOutcome> read_records(const std::string& repo_root,
                                        const std::vector<RecordRead>& reads,
                                        std::uint64_t maximum_decoded_bytes,
                                        const DecodedCallback& decoded = {},
                                        const std::function<bool()>& proceed = {});

// Stores the writes in one write transaction, creating the folders and the file as needed. The
// counters (only `written` and `bytes_written` can be non-zero), or nothing when the store is
// unavailable or refuses any write (a key that is invalid or given twice, an insert-only key that
// exists): then nothing is written. No writes answer zeros without touching the file system.
std::optional<CacheMetrics> write_records(const std::string& repo_root,
                                          const std::vector<EncodedWrite>& writes);

// Decides a mutation from the records read inside the write transaction.
using MutationDecider =
    std::function<MutationDecision(std::vector<std::optional<DecodedRecord>> records)>;

// A read-modify-write in one write transaction: reads the records (as read_records verifies
// them), asks `decide` once, and applies and commits the mutation it answers. The applied
// mutation (nothing when declined) and the counters; nothing when the store is unavailable, the
// decision aborts, or the store refuses the mutation; every such path rolls back.
std::optional<MutationOutcome> mutate_records(const std::string& repo_root,
                                              const std::vector<RecordRead>& reads,
                                              std::uint64_t maximum_decoded_bytes,
                                              const MutationDecider& decide);

}  // namespace tovra::native::cache
