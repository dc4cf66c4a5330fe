/*
 * Reads and writes batches of records in the SQLite database of a repository. read_records fetches
 * rows and decodes them without a write transaction, while write_records and mutate_records do
 * their work between write_transaction and commit, and roll back when a step after the lock fails.
 * mutate_records reads, decides and writes under one lock, with settle turning the decision into a
 * commit or a rollback. An empty optional means that the operation failed or was aborted, whereas
 * a record that is not there is an empty slot in the result.
 */
#include "native/cache/record_store.hpp"

#include <algorithm>

#include "native/cache/detail/persistence/database.hpp"
#include "native/cache/detail/persistence/record_keys.hpp"
#include "native/cache/detail/persistence/storage.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::native::cache {
namespace {

namespace persistence = detail::persistence;
namespace sqlite = platform::sqlite;

bool read_keys_are_valid(const std::vector<RecordRead>& reads) {
    return std::all_of(reads.begin(), reads.end(), [](const RecordRead& read) {
        return persistence::is_valid_record_key(read.key);
    });
}

// One empty slot for each read, so that the result keeps the length of the request and its
// positions still match.
ReadOutcome all_missing(std::size_t count, CacheMetrics metrics) {
    return ReadOutcome{std::vector<std::optional<DecodedRecord>>(count), metrics};
}

// Ends a write transaction that will not commit; a failing ROLLBACK changes nothing, since
// closing the connection rolls back as well.
void roll_back(sqlite::Connection& connection) {
    (void)connection.execute_script("ROLLBACK");
}

// A connection holding the write lock on the cache's own file, or nothing.
std::optional<sqlite::Connection> write_transaction(const std::string& repo_root) {
    const auto location = persistence::locate_database(repo_root);
    if (!location) {
        return std::nullopt;
    }
    auto connection = persistence::writable_connection(*location);
    // When the transaction does not begin, the connection is dropped here and the caller has
    // nothing to roll back.
    if (!connection || !persistence::begin_writable_transaction(*connection)) {
        return std::nullopt;
    }
    return connection;
}

// Commits the write transaction, unless the call that runs it was interrupted: an interrupted
// call writes nothing, as what it read and decided may have been cut short.
bool commit(sqlite::Connection& connection) {
    // The interruption is tested first, so COMMIT is not even tried after one. A COMMIT that fails
    // can leave the transaction open, hence the rollback below for both cases.
    if (!platform::interruption::requested() && connection.execute_script("COMMIT")) {
        return true;
    }
    roll_back(connection);
    return false;
}

// The stored rows of the reads, with the counters of a batch that reached the database.
struct FetchedRows {
    persistence::StoredRows rows;
    CacheMetrics metrics;
};

// Shared by the plain read and the mutation. On failure the counters are dropped with the rows,
// and ending a transaction is left to the caller.
std::optional<FetchedRows> fetch(sqlite::Connection& connection,
                                 const std::vector<RecordRead>& reads) {
    FetchedRows fetched;
    fetched.metrics.requested = reads.size();
    auto rows = persistence::fetch_rows(connection, reads, fetched.metrics);
    if (!rows) {
        return std::nullopt;
    }
    fetched.rows = std::move(*rows);
    return fetched;
}

// Runs the decision and, for a mutation, applies and commits it.
std::optional<MutationOutcome> settle(sqlite::Connection& connection, MutationDecision decision,
                                      CacheMetrics metrics) {
    // An abort and a declined mutation both leave the store as it was, but an abort returns
    // nothing, while a declined one returns an outcome with the read counters and no applied
    // mutation.
    if (std::holds_alternative<AbortMutation>(decision)) {
        roll_back(connection);
        return std::nullopt;
    }
    if (std::holds_alternative<DeclineMutation>(decision)) {
        roll_back(connection);
        return MutationOutcome{std::nullopt, metrics};
    }
    // Held by reference and moved out only after the commit, so that an outcome carrying a
    // mutation means its writes are stored.
    CacheMutation& mutation = std::get<CacheMutation>(decision);
    if (!persistence::apply_mutation(connection, mutation, metrics)) {
        roll_back(connection);
        return std::nullopt;
    }
    if (!commit(connection)) {
        return std::nullopt;
    }
    return MutationOutcome{std::move(mutation), metrics};
}

}  // namespace

// Invalid keys, a failed connection or a failed fetch give nothing. A database that cannot be
// located or is not readable counts as an empty store instead: three reads then give three empty
// slots and zero counters.
std::optional<ReadOutcome> read_records(const std::string& repo_root,
                                        const std::vector<RecordRead>& reads,
                                        std::uint64_t maximum_decoded_bytes,
                                        const DecodedCallback& decoded,
                                        const std::function<bool()>& proceed) {
    if (!read_keys_are_valid(reads)) {
        return std::nullopt;
    }
    const auto location = persistence::locate_database(repo_root);
    if (!location || !persistence::database_is_readable(*location)) {
        return all_missing(reads.size(), CacheMetrics{});
    }
    auto connection = persistence::readable_connection(*location);
    if (!connection) {
        return std::nullopt;
    }
    const auto fetched = fetch(*connection, reads);
    if (!fetched) {
        return std::nullopt;
    }
    // Asked after the fetch, so rows already read are discarded as missing when the identity no
    // longer holds, though their counters are kept. `proceed` is optional and is asked last, just
    // before the decoding it can spare.
    if (!persistence::database_identity_is_current(*connection) || (proceed && !proceed())) {
        return all_missing(reads.size(), fetched->metrics);
    }
    return ReadOutcome{
        persistence::decode_reads(fetched->rows, reads, maximum_decoded_bytes, decoded),
        fetched->metrics};
}

std::optional<CacheMetrics> write_records(const std::string& repo_root,
                                          const std::vector<EncodedWrite>& writes) {
    // An empty batch succeeds without locating the database or taking the write lock.
    if (writes.empty()) {
        return CacheMetrics{};
    }
    if (!persistence::valid_writes(writes)) {
        return std::nullopt;
    }
    auto connection = write_transaction(repo_root);
    if (!connection) {
        return std::nullopt;
    }
    CacheMetrics metrics;
    // The batch is stored whole or not at all: a failure here undoes the writes already made in
    // this transaction.
    if (!persistence::publish_writes(*connection, writes, metrics)) {
        roll_back(*connection);
        return std::nullopt;
    }
    if (!commit(*connection)) {
        return std::nullopt;
    }
    return metrics;
}

std::optional<MutationOutcome> mutate_records(const std::string& repo_root,
                                              const std::vector<RecordRead>& reads,
                                              std::uint64_t maximum_decoded_bytes,
                                              const MutationDecider& decide) {
    if (!read_keys_are_valid(reads)) {
        return std::nullopt;
    }
    // The lock is taken before the reads, so no other writer can change the records between the
    // decision and the commit that rests on it.
    auto connection = write_transaction(repo_root);
    if (!connection) {
        return std::nullopt;
    }
    auto fetched = fetch(*connection, reads);
    if (!fetched) {
        roll_back(*connection);
        return std::nullopt;
    }
    auto records = persistence::decode_reads(fetched->rows, reads, maximum_decoded_bytes);
    // The rows serve only the decoding, so they are let go before the decision and its writes run.
    fetched->rows.release();
    return settle(*connection, decide(std::move(records)), fetched->metrics);
}

}  // namespace tovra::native::cache
