#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/interruption.hpp"
#include "memory/engine/models.hpp"
#include "memory/engine/reading/read_only_connection.hpp"

namespace tovra::memory::engine::querying {

inline constexpr std::uint64_t kMinimumLimit = 1;
inline constexpr std::uint64_t kMaximumLimit = 1000;
inline constexpr std::uint64_t kMaximumSqlBytes = 65536;
inline constexpr std::uint64_t kMaximumColumns = 256;
inline constexpr std::uint64_t kMaximumResultBytes = 8388608;

// Takes the rows of a query value by value as SQLite hands them out, so that a caller builds its
// own values without a copy in between. Every call but `restart` is made between `begin_row` and
// `end_row`; texts and blobs are valid only during the call. A call answering false (or no size)
// ends the query with an error: the receiver then knows why.
class MemoryQueryReceiver {
  public:
    virtual ~MemoryQueryReceiver() = default;

    // A read of the index starts over: the rows received so far are dropped.
    virtual bool restart() = 0;
    // A row of `columns` values starts; `end_row` follows whatever this answers.
    virtual bool begin_row(std::size_t columns) = 0;
    // The row ends; an incomplete row (cut short by an error) is dropped.
    virtual bool end_row(bool complete) = 0;
    // Every row has been received; SQLite still holds the memory of the read.
    virtual bool end_rows() = 0;

    virtual bool null_value() = 0;
    virtual bool integer_value(std::int64_t value) = 0;
    virtual bool real_value(double value) = 0;
    // A text as stored: answers the size in bytes of the text kept, the text itself when it is
    // valid UTF-8 and otherwise the text with every byte sequence that is not UTF-8 replaced by
    // U+FFFD.
    virtual std::optional<std::uint64_t> text_value(std::string_view bytes) = 0;
    // A blob, given as its bytes in lowercase hexadecimal.
    virtual bool blob_value(std::string_view hex) = 0;
};

// Runs the caller's SQL read-only against the index at `database_path` and returns at most
// `limit` (1 to 1000) rows with their column names and types. The SQL must be one query (a
// SELECT, VALUES or WITH statement) of at most 65536 bytes; it sees the tables and views of the
// index, as `documents` or `memory.documents`, and nothing else. The request is checked, the text
// trimmed of white space and of one final ";", and run as the subquery of
// "SELECT * FROM (<sql>) AS tovra_memory_query LIMIT <limit + 1>" on a private connection to
// which the index is attached read-only. The result may hold at most 256 columns and about 8 MiB
// of values. Nothing outlives the call; the index is never written.
Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit,
                                             const reading::ReadControl& control);

// The same within the time limit of a read (10 seconds); the interruption check may end it
// earlier.
Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit,
                                             const Interruption& interrupted = {});

// The same query with its rows handed to `receiver` one value at a time; the answer holds the
// columns, their types and whether rows were left out, and its `rows` stay empty. A receiver that
// refuses a call ends the query with an `Sqlite` error.
Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit, MemoryQueryReceiver& receiver,
                                             const reading::ReadControl& control);
Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit, MemoryQueryReceiver& receiver,
                                             const Interruption& interrupted = {});

}  // namespace tovra::memory::engine::querying
