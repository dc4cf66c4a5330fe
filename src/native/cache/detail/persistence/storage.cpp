#include "native/cache/detail/persistence/storage.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "native/cache/detail/persistence/record_keys.hpp"
#include "native/cache/record_codec.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::native::cache::detail::persistence {
namespace {

namespace sqlite = platform::sqlite;

constexpr std::size_t kKeysPerStatement = 500;
// Batches of this many reads or more are verified on the worker pool: every record costs a parse,
// a re-encoding and often a re-compression. So are smaller batches that read this many bytes: a
// large record is checked beside the others rather than before them.
constexpr std::size_t kParallelDecodeThreshold = 8;
constexpr std::size_t kParallelDecodeBytes = std::size_t{1} << 18;

constexpr std::string_view kInsert = "INSERT INTO records(key, kind, data) VALUES (?, ?, ?)";
constexpr std::string_view kUpsert =
    "INSERT INTO records(key, kind, data) VALUES (?, ?, ?) ON CONFLICT(key) DO UPDATE SET kind = "
    "excluded.kind, data = excluded.data";
// The keys that begin with a prefix and "/": the byte range from "<prefix>/" up to "<prefix>0"
// ("0" follows "/"), compared byte for byte.
constexpr std::string_view kKeysBelow = "SELECT key FROM records WHERE key >= ? AND key < ?";

// The statement with an IN list of `count` placeholders.
std::string with_placeholders(std::string_view head, std::size_t count) {
    std::string sql(head);
    sql += " IN (";
    for (std::size_t i = 0; i < count; ++i) {
        sql += i == 0 ? "?" : ",?";
    }
    sql += ')';
    return sql;
}

// Calls `chunk(first, count)` for consecutive slices of at most kKeysPerStatement items.
template <class Chunk>
bool for_each_chunk(std::size_t size, Chunk&& chunk) {
    for (std::size_t first = 0; first < size; first += kKeysPerStatement) {
        if (!chunk(first, std::min(kKeysPerStatement, size - first))) {
            return false;
        }
    }
    return true;
}

// Keeps the row the statement stands on; false when a column does not hold the type the cache
// writes.
// Keeps the row the statement stands on, its blob copied or, `in_place`, viewed where the
// statement holds it; false when a column does not hold the type the cache writes.
bool keep_row(const sqlite::Statement& statement, StoredRows& rows, CacheMetrics& metrics,
              bool in_place = false) {
    if (statement.column_type(0) != SQLITE_TEXT || statement.column_type(1) != SQLITE_TEXT ||
        statement.column_type(2) != SQLITE_BLOB) {
        return false;
    }
    const std::string_view data = statement.column_blob(2);
    metrics.bytes_read += data.size();
    StoredRow row{std::string(statement.column_text(1)), {}, {}};
    if (in_place) {
        row.in_place = data;
    } else {
        row.data.assign(data);
    }
    rows.by_key.insert_or_assign(std::string(statement.column_text(0)), std::move(row));
    return true;
}

bool fetch_chunk(sqlite::Connection& connection, const std::vector<RecordRead>& reads,
                 std::size_t first, std::size_t count, StoredRows& rows, CacheMetrics& metrics) {
    auto prepared = connection.cached(
        with_placeholders("SELECT key, kind, data FROM records WHERE key", count));
    if (!prepared) {
        return false;
    }
    sqlite::Statement& statement = *prepared.value();
    for (std::size_t i = 0; i < count; ++i) {
        statement.bind_text(static_cast<int>(i + 1), reads[first + i].key);
    }
    for (;;) {
        auto row = statement.step();
        if (!row) {
            return false;
        }
        if (!row.value()) {
            return true;
        }
        if (!keep_row(statement, rows, metrics)) {
            return false;
        }
    }
}

// A seek in the table compares the key it looks for with stored rows, and SQLite compares with a
// row whose record spills onto overflow pages by reading that whole record first: a lookup that
// meets a record of megabytes on its way reads it once for the seek and once more to check that
// the row found is the key, before the one read the caller asked for, and a lookup of a small
// record beside it reads it twice for nothing. A scan from the table's first row compares no
// stored key, and reads no blob but those asked for. The generation's records, the largest of
// the store by far, sort first, so a read of a few keys looks among the first rows that way, and
// looks up only what it did not reach.
constexpr std::size_t kLeadingKeys = 8;
constexpr std::size_t kLeadingRows = 16;

// Fetches the asked keys found among the first kLeadingRows rows and removes them from `keys`,
// as well as the keys the scan went past without finding (they are not stored). When the scan
// finds the last key it looks for, it stops there and keeps that row's blob in place. False on
// an SQL error, or when a found row's columns do not hold the types the cache writes.
bool fetch_leading(sqlite::Connection& connection, std::vector<std::string_view>& keys,
                   StoredRows& rows, CacheMetrics& metrics) {
    auto prepared =
        connection.prepare(with_placeholders("SELECT key, kind, CASE WHEN key", keys.size()) +
                           " THEN data END FROM records ORDER BY key");
    if (!prepared) {
        return false;
    }
    sqlite::Statement statement = std::move(prepared).value();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        statement.bind_text(static_cast<int>(i + 1), keys[i]);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::size_t found = 0;
    std::optional<std::string> reached;  // the last text key scanned
    bool whole = false;  // every row up to the last key asked for has been seen
    for (std::size_t seen = 0; seen < kLeadingRows && !whole; ++seen) {
        auto row = statement.step();
        if (!row) {
            return false;
        }
        if (!row.value()) {
            whole = true;
            break;
        }
        if (statement.column_type(0) != SQLITE_TEXT) {
            continue;  // never one of the text keys asked for
        }
        const std::string_view key = statement.column_text(0);
        if (key > keys.back()) {
            whole = true;
            break;
        }
        if (std::binary_search(keys.begin(), keys.end(), key)) {
            whole = ++found == keys.size();
            if (!keep_row(statement, rows, metrics, whole)) {
                return false;
            }
            if (whole) {
                rows.standing = std::move(statement);
                break;
            }
        }
        reached = std::string(key);
    }
    std::erase_if(keys, [&](std::string_view key) {
        return whole || (reached && key <= *reached);
    });
    return true;
}

bool delete_chunk(sqlite::Connection& connection, const std::vector<std::string>& keys,
                  std::size_t first, std::size_t count) {
    auto prepared = connection.cached(with_placeholders("DELETE FROM records WHERE key", count));
    if (!prepared) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        prepared.value()->bind_text(static_cast<int>(i + 1), keys[first + i]);
    }
    return prepared.value()->execute().ok();
}

// The stored keys that begin with the prefix and a slash, or nothing on an SQL error.
std::optional<std::vector<std::string>> keys_below(sqlite::Connection& connection,
                                                   const std::string& prefix) {
    auto prepared = connection.prepare(kKeysBelow);
    if (!prepared) {
        return std::nullopt;
    }
    const std::string low = prefix + '/';
    const std::string high = prefix + '0';
    prepared.value().bind_text(1, low);
    prepared.value().bind_text(2, high);
    std::vector<std::string> keys;
    for (;;) {
        auto row = prepared.value().step();
        if (!row) {
            return std::nullopt;
        }
        if (!row.value()) {
            return keys;
        }
        keys.emplace_back(prepared.value().column_text(0));
    }
}

bool all_valid(const std::vector<std::string>& keys) {
    return std::all_of(keys.begin(), keys.end(), is_valid_record_key);
}

bool mutation_keys_are_valid(const CacheMutation& mutation) {
    return valid_writes(mutation.writes) &&
           (!mutation.prune_prefix || is_valid_record_key(*mutation.prune_prefix)) &&
           all_valid(mutation.retained_keys) && all_valid(mutation.deleted_keys);
}

// Deletes the stored keys below the prune prefix that are neither retained nor written.
bool prune(sqlite::Connection& connection, const CacheMutation& mutation,
           const std::unordered_set<std::string_view>& written, CacheMetrics& metrics) {
    const auto below = keys_below(connection, *mutation.prune_prefix);
    if (!below) {
        return false;
    }
    metrics.prefix_matches += below->size();
    const std::unordered_set<std::string_view> retained(mutation.retained_keys.begin(),
                                                        mutation.retained_keys.end());
    std::vector<std::string> victims;
    for (const std::string& key : *below) {
        if (!retained.contains(key) && !written.contains(key)) {
            victims.push_back(key);
        }
    }
    return delete_keys(connection, victims, metrics);
}

// The deleted keys that the mutation does not also write, each once.
std::vector<std::string> explicit_deletions(const CacheMutation& mutation,
                                            const std::unordered_set<std::string_view>& written) {
    std::unordered_set<std::string_view> seen;
    std::vector<std::string> keys;
    for (const std::string& key : mutation.deleted_keys) {
        if (!written.contains(key) && seen.insert(key).second) {
            keys.push_back(key);
        }
    }
    return keys;
}

// The bytes of the fetched blobs.
std::size_t stored_bytes(const StoredRows& rows) {
    std::size_t bytes = 0;
    for (const auto& entry : rows.by_key) {
        bytes += entry.second.blob().size();
    }
    return bytes;
}

}  // namespace

void StoredRows::release() {
    for (auto& entry : by_key) {
        if (entry.second.in_place) {
            entry.second.in_place = std::string_view();
        }
    }
    standing.reset();
}

std::optional<StoredRows> fetch_rows(sqlite::Connection& connection,
                                     const std::vector<RecordRead>& reads, CacheMetrics& metrics) {
    StoredRows rows;
    rows.by_key.reserve(reads.size());
    if (!reads.empty() && reads.size() <= kLeadingKeys) {
        std::vector<std::string_view> keys;
        for (const RecordRead& read : reads) {
            keys.push_back(read.key);
        }
        if (!fetch_leading(connection, keys, rows, metrics)) {
            return std::nullopt;
        }
        std::vector<RecordRead> rest;
        for (const std::string_view key : keys) {
            rest.push_back(RecordRead{std::string(key), {}});
        }
        if (!rest.empty() && !fetch_chunk(connection, rest, 0, rest.size(), rows, metrics)) {
            return std::nullopt;
        }
        return rows;
    }
    const bool fetched = for_each_chunk(reads.size(), [&](std::size_t first, std::size_t count) {
        return fetch_chunk(connection, reads, first, count, rows, metrics);
    });
    if (!fetched) {
        return std::nullopt;
    }
    return rows;
}

std::vector<std::optional<DecodedRecord>> decode_reads(
    const StoredRows& rows, const std::vector<RecordRead>& reads,
    std::uint64_t maximum_decoded_bytes,
    const std::function<void(std::size_t, const std::optional<DecodedRecord>&)>& decoded) {
    std::vector<std::optional<DecodedRecord>> records(reads.size());
    const auto decode_one = [&](std::size_t index) {
        const RecordRead& read = reads[index];
        const auto row = rows.by_key.find(read.key);
        if (row != rows.by_key.end() && row->second.kind == read.kind) {
            records[index] = decode_record(row->second.blob(), read.kind, maximum_decoded_bytes,
                                           read.as_document);
        }
        if (decoded) {
            decoded(index, records[index]);
        }
    };
    if (reads.size() >= kParallelDecodeThreshold ||
        (reads.size() > 1 && stored_bytes(rows) >= kParallelDecodeBytes)) {
        platform::workers::for_each_index(reads.size(), decode_one);
    } else {
        for (std::size_t index = 0; index < reads.size(); ++index) {
            decode_one(index);
        }
    }
    return records;
}

bool valid_writes(const std::vector<EncodedWrite>& writes) {
    std::unordered_set<std::string_view> keys;
    keys.reserve(writes.size());
    for (const EncodedWrite& write : writes) {
        if (!is_valid_record_key(write.key) || !keys.insert(write.key).second) {
            return false;
        }
    }
    return true;
}

bool publish_writes(sqlite::Connection& connection, const std::vector<EncodedWrite>& writes,
                    CacheMetrics& metrics) {
    std::uint64_t bytes = 0;
    for (const EncodedWrite& write : writes) {
        auto prepared = connection.cached(write.insert_only ? kInsert : kUpsert);
        if (!prepared) {
            return false;
        }
        sqlite::Statement& statement = *prepared.value();
        statement.bind_text(1, write.key);
        statement.bind_text(2, write.kind);
        statement.bind_blob(3, write.data);
        if (!statement.execute()) {
            return false;
        }
        bytes += write.data.size();
    }
    metrics.written += writes.size();
    metrics.bytes_written += bytes;
    return true;
}

bool delete_keys(sqlite::Connection& connection, const std::vector<std::string>& keys,
                 CacheMetrics& metrics) {
    metrics.deleted += keys.size();
    return for_each_chunk(keys.size(), [&](std::size_t first, std::size_t count) {
        return delete_chunk(connection, keys, first, count);
    });
}

bool apply_mutation(sqlite::Connection& connection, const CacheMutation& mutation,
                    CacheMetrics& metrics) {
    if (!mutation_keys_are_valid(mutation) ||
        !publish_writes(connection, mutation.writes, metrics)) {
        return false;
    }
    std::unordered_set<std::string_view> written;
    for (const EncodedWrite& write : mutation.writes) {
        written.insert(write.key);
    }
    if (mutation.prune_prefix && !prune(connection, mutation, written, metrics)) {
        return false;
    }
    return delete_keys(connection, explicit_deletions(mutation, written), metrics);
}

}  // namespace tovra::native::cache::detail::persistence
