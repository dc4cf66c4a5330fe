/*
 * Runs a caller's SQL query against the index and streams its rows to a receiver under limits on
 * text length, rows, columns and result size. The query is trimmed, wrapped in an outer SELECT
 * that caps the rows, and prepared both wrapped and alone to prove that it is one read-only
 * statement. `execute` then steps through it while `RowReader` passes on values and keeps the
 * column names, types and size estimate. `read_index` may run the read again, so the receiver is
 * told to restart before each further attempt. Without a receiver, `ValueCollector` gathers the
 * rows.
 */
#include "memory/engine/querying/query_memory_index.hpp"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/engine/querying/detail/query_connection.hpp"
#include "memory/engine/querying/detail/query_values.hpp"
#include "memory/engine/reading/index_access.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::engine::querying {
namespace {

using detail::open_query_connection;
using detail::storage_class_name;

using platform::sqlite::Statement;

constexpr std::string_view kPrepareOperation = "prepare read-only memory query";
// Has to equal what `storage_class_name` gives for a null, because `note_types` uses it to
// recognise a column whose type is not yet known.
constexpr std::string_view kNullType = "Null";

// The text without surrounding white space and without one final ";".
std::string_view trim_query(std::string_view sql) {
    std::string_view trimmed = platform::text::trim(sql);
    // Inside the wrapper's parentheses a ";" would be a syntax error, so the usual final one is
    // dropped. "SELECT 1 ; " becomes "SELECT 1", while a second ";" stays and makes the
    // preparation fail.
    if (trimmed.ends_with(';')) {
        trimmed.remove_suffix(1);
        trimmed = platform::text::trim_end(trimmed);
    }
    return trimmed;
}

// Asks for one row more than the limit, so that `execute` can tell a full result from a cut one: a
// limit of 10 gives LIMIT 11. The query is inserted as it stands, so the result may be run only
// after `prepare_query` has accepted it.
std::string wrap_query(std::string_view query, std::uint64_t limit) {
    std::string wrapped = "SELECT * FROM (";
    wrapped.append(query);
    wrapped.append(") AS tovra_memory_query LIMIT ");
    wrapped.append(std::to_string(limit + 1));
    return wrapped;
}

platform::result::Failure<MemoryIndexError> refuse_query(const char* reason) {
    return sqlite_failure(kPrepareOperation, platform::sqlite::Error{SQLITE_ERROR, reason});
}

// The wrapped statement, prepared only when the caller's text is one whole query on its own, so
// that it lies entirely inside the wrapper: a text that closes the wrapper's parenthesis, ends
// in a comment that would swallow the wrapper's LIMIT, or holds a second statement is refused.
Result<Statement> prepare_query(platform::sqlite::Connection& connection, std::string_view wrapped,
                                std::string_view query) {
    // Receives how much of the text the preparation consumed; anything left over means that a
    // further statement or other text follows.
    std::size_t wrapped_used = 0;
    auto statement = connection.prepare(wrapped, wrapped_used);
    if (!statement) {
        return sqlite_failure(kPrepareOperation, std::move(statement).error());
    }
    std::size_t query_used = 0;
    // Prepared only to be checked and never stepped. "SELECT 1) UNION SELECT * FROM (SELECT 2"
    // parses inside the wrapper, but fails here because its parentheses do not balance on their
    // own.
    auto alone = connection.prepare(query, query_used);
    if (!alone) {
        return sqlite_failure(kPrepareOperation, std::move(alone).error());
    }
    // Both texts have to be consumed to their last byte. The query was trimmed beforehand, so an
    // ordinary final ";" or white space does not count as a remainder.
    if (wrapped_used != wrapped.size() || query_used != query.size()) {
        return refuse_query("the memory query must be exactly one statement");
    }
    if (!statement.value().read_only() || !alone.value().read_only()) {
        return refuse_query("the memory query must not write");
    }
    return std::move(statement).value();
}

// Saturates, since a total that wrapped round would drop below the budget and let the result
// continue.
std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// A refusal by the receiver takes the form of an aborted SQLite operation, so callers see it as
// the same kind of error as a failed read.
platform::result::Failure<MemoryIndexError> refused_by_receiver() {
    return sqlite_failure("receive memory query row",
                          platform::sqlite::Error{SQLITE_ABORT, "the receiver refused the row"});
}

// Hands the rows of one execution to the receiver and keeps the names, the storage classes and
// the running size estimate. Each value is counted before it is handed over, so that a value
// beyond the budget is never copied; a text that is not UTF-8 counts its replacement, whose size
// only the receiver knows.
class RowReader {
  public:
    // The estimate starts with the column names and 4 bytes of type name for each, so a result
    // without rows has a size too: a column "id" counts 6. Names are counted after invalid UTF-8
    // is replaced, as they are kept. The receiver is held by reference and has to outlive the
    // reader.
    RowReader(const Statement& statement, std::uint64_t limit, MemoryQueryReceiver& receiver)
        : limit_(limit), receiver_(receiver) {
        const int count = statement.column_count();
        outline_.columns.reserve(static_cast<std::size_t>(count));
        for (int column = 0; column < count; ++column) {
            outline_.columns.push_back(platform::text::lossy_utf8(statement.column_name(column)));
            estimate_ = add(estimate_, outline_.columns.back().size() + kNullType.size());
        }
        // A column that never holds a value other than null, or a result without rows, keeps this
        // type.
        outline_.types.assign(outline_.columns.size(), kNullType);
    }

    // An estimate exactly at the maximum still passes.
    Result<void> check_estimate() const {
        if (estimate_ > kMaximumResultBytes) {
            return failure(MemoryIndexError::result_too_large(estimate_, kMaximumResultBytes));
        }
        return {};
    }

    bool full() const { return rows_ >= limit_; }

    // Sends one row as `begin_row`, its values in column order, then `end_row`. `end_row` is
    // called on every path, with false when the row is incomplete, so a receiver can drop what it
    // has gathered of it.
    Result<void> add_row(const Statement& statement) {
        note_types(statement);
        const bool begun = receiver_.begin_row(outline_.columns.size());
        // Starts as a refusal, so that it is already the right error when `begin_row` returns
        // false and no value is sent.
        Result<void> sent = refused_by_receiver();
        try {
            if (begun) {
                sent = send_values(statement);
            }
        } catch (...) {
            // An exception from the receiver or from an allocation still closes the row before it
            // travels on.
            receiver_.end_row(false);
            throw;
        }
        const bool ended = receiver_.end_row(sent.ok());
        // The first failure is the one reported; what `end_row` answered matters only for a row
        // whose values were all sent.
        if (!sent) {
            return sent;
        }
        if (!ended) {
            return refused_by_receiver();
        }
        // Only rows the receiver has accepted whole count towards the limit.
        ++rows_;
        return {};
    }

    // The row beyond the limit adds only its storage classes; its values are never read.
    void note_types(const Statement& statement) {
        for (std::size_t column = 0; column < outline_.types.size(); ++column) {
            // The first storage class other than null decides and is kept: a column holding NULL,
            // 1 and 'a' is reported as "Integer".
            if (outline_.types[column] == kNullType) {
                outline_.types[column] =
                    storage_class_name(statement.column_type(static_cast<int>(column)));
            }
        }
    }

    // Gives the outline away, so it can be called only once and on a reader that is no longer
    // needed. The rows themselves are with the receiver.
    Result<MemoryQueryResult> finish(bool truncated) && {
        if (!receiver_.end_rows()) {
            return refused_by_receiver();
        }
        outline_.truncated = truncated;
        return std::move(outline_);
    }

  private:
    Result<void> send_values(const Statement& statement) {
        for (int column = 0; column < static_cast<int>(outline_.columns.size()); ++column) {
            if (auto sent = send_value(statement, column); !sent) {
                return sent;
            }
        }
        return {};
    }

    Result<void> send_value(const Statement& statement, int column) {
        // Each value is read by the accessor of its own storage class, so SQLite makes no
        // conversion that could change the value or invalidate a pointer.
        switch (statement.column_type(column)) {
            case SQLITE_INTEGER: {
                const std::int64_t value = statement.column_int(column);
                // The receiver call is an argument and runs first, so the integer that exceeds the
                // budget has already been delivered when the error is returned. The same holds for
                // reals and nulls.
                return counted(detail::integer_bytes(value), receiver_.integer_value(value));
            }
            case SQLITE_FLOAT: {
                const double value = statement.column_real(column);
                return counted(detail::real_bytes(value), receiver_.real_value(value));
            }
            case SQLITE_TEXT:
                return send_text(statement.column_text(column));
            case SQLITE_BLOB: {
                const std::string_view bytes = statement.column_blob(column);
                // Counted before the conversion, because the hexadecimal form needs twice the
                // memory of the blob: 1000 bytes count 2026.
                if (auto fits = count(detail::blob_bytes(bytes.size())); !fits) {
                    return fits;
                }
                // One buffer serves all blobs and is overwritten by the next, so a receiver that
                // keeps the digits has to copy them.
                detail::write_hexadecimal(bytes, hex_);
                return receiver_.blob_value(hex_) ? Result<void>{} : refused_by_receiver();
            }
            default:
                return counted(detail::kNullBytes, receiver_.null_value());
        }
    }

    // A text is counted at its stored size before it is handed over; a replacement larger than
    // that is counted once it is made. Over the budget, the estimate named is the one of the
    // text as it would have been kept.
    Result<void> send_text(std::string_view text) {
        if (add(estimate_, detail::text_bytes(text.size())) > kMaximumResultBytes) {
            // The text is decoded here only to name its kept size in the error; it is not handed
            // to the receiver.
            const std::uint64_t kept = platform::text::is_valid_utf8(text)
                                           ? text.size()
                                           : platform::text::lossy_utf8(text).size();
            return count(detail::text_bytes(kept));
        }
        const auto kept = receiver_.text_value(text);
        if (!kept) {
            return refused_by_receiver();
        }
        // Counts the size the receiver reports, not the stored one. The bytes "ab" followed by
        // 0xFF are 3 when stored, but the replacement character takes 3 by itself, so 5 + 2 are
        // counted.
        return count(detail::text_bytes(*kept));
    }

    // Counts a value the receiver has taken (when `taken`).
    Result<void> counted(std::uint64_t bytes, bool taken) {
        if (!taken) {
            return refused_by_receiver();
        }
        return count(bytes);
    }

    // The size is added even when it breaks the budget, so that the error names the total
    // including the value that went over.
    Result<void> count(std::uint64_t bytes) {
        estimate_ = add(estimate_, bytes);
        return check_estimate();
    }

    std::uint64_t limit_;
    MemoryQueryReceiver& receiver_;
    std::uint64_t estimate_ = 0;
    std::uint64_t rows_ = 0;
    std::string hex_;
    MemoryQueryResult outline_;
};

// Prepares the wrapped statement, checks that it holds exactly the caller's one query (`query`,
// the trimmed text), and hands at most `limit` rows of it to the receiver within the limits on
// columns and result size, reading one row more to learn whether rows were left out.
Result<MemoryQueryResult> execute(platform::sqlite::Connection& connection,
                                  std::string_view wrapped, std::string_view query,
                                  std::uint64_t limit, MemoryQueryReceiver& receiver) {
    auto prepared = prepare_query(connection, wrapped, query);
    if (!prepared) {
        return failure(std::move(prepared).error());
    }
    Statement& statement = prepared.value();
    const auto columns = static_cast<std::uint64_t>(statement.column_count());
    // Checked before the reader is made, so that no names are copied for a result that is too
    // wide.
    if (columns > kMaximumColumns) {
        return failure(MemoryIndexError::too_many_columns(columns, kMaximumColumns));
    }
    RowReader reader(statement, limit, receiver);
    // No values are ever bound, so a query with placeholders is refused here; SQLite would
    // otherwise read them as NULL.
    if (auto unbound = statement.expect_parameters(0); !unbound) {
        return sqlite_failure("execute read-only memory query", std::move(unbound).error());
    }
    // Long column names alone can exceed the budget, and this catches them before the first row is
    // read.
    if (auto fits = reader.check_estimate(); !fits) {
        return failure(std::move(fits).error());
    }
    for (;;) {
        auto stepped = statement.step();
        if (!stepped) {
            return sqlite_failure("read memory query row", std::move(stepped).error());
        }
        if (!stepped.value()) {
            return std::move(reader).finish(false);
        }
        // Reached only when a row exists beyond the limit. With a limit of 2, a third row ends
        // here as truncated, while a query of exactly two rows ends above with false.
        if (reader.full()) {
            reader.note_types(statement);
            return std::move(reader).finish(true);
        }
        if (auto added = reader.add_row(statement); !added) {
            return failure(std::move(added).error());
        }
    }
}

// A receiver that keeps the rows as engine values.
class ValueCollector final : public MemoryQueryReceiver {
  public:
    // Drops the rows of an earlier attempt, which would otherwise appear twice. The row in
    // progress needs no care, as `begin_row` clears it.
    bool restart() override {
        rows_.clear();
        return true;
    }
    bool begin_row(std::size_t columns) override {
        row_.clear();
        row_.reserve(columns);
        return true;
    }
    bool end_row(bool complete) override {
        if (complete) {
            rows_.push_back(std::move(row_));
        }
        // A vector that has been moved from has unspecified contents; assigning an empty one gives
        // the next row a known start.
        row_ = {};
        return true;
    }
    bool end_rows() override { return true; }
    bool null_value() override { return keep(MemoryQueryNull{}); }
    // Integers are kept as decimal text, so all 64 bits survive whatever number type a later
    // reader uses. The 24 characters are enough for the longest, which takes 20.
    bool integer_value(std::int64_t value) override {
        std::array<char, 24> digits{};
        const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
        return keep(MemoryQueryInteger{std::string(digits.data(), written.ptr)});
    }
    bool real_value(double value) override { return keep(value); }
    std::optional<std::uint64_t> text_value(std::string_view bytes) override {
        std::string text = platform::text::is_valid_utf8(bytes) ? std::string(bytes)
                                                                : platform::text::lossy_utf8(bytes);
        // Taken before the text is moved away. This is the size after replacement, which
        // `RowReader` adds to its estimate.
        const std::uint64_t size = text.size();
        keep(std::move(text));
        return size;
    }
    // The keys and their quoting are what the fixed part of `blob_bytes` stands for, so a change
    // of this shape has to change that figure as well.
    bool blob_value(std::string_view hex) override {
        MemoryQueryMap map;
        map.reserve(2);
        map.push_back({"$type", MemoryQueryValue{std::string("blob")}});
        map.push_back({"hex", MemoryQueryValue{std::string(hex)}});
        return keep(std::move(map));
    }

    // Empties the collector, so it may be called only on one that is finished with.
    std::vector<std::vector<MemoryQueryValue>> take_rows() && { return std::move(rows_); }

  private:
    template <class Value>
    bool keep(Value value) {
        // The alternative is named by its type instead of being chosen by conversion, so a double
        // stays a double and a string a string.
        row_.emplace_back().value.template emplace<Value>(std::move(value));
        return true;
    }

    std::vector<MemoryQueryValue> row_;
    std::vector<std::vector<MemoryQueryValue>> rows_;
};

}  // namespace

Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit, MemoryQueryReceiver& receiver,
                                             const reading::ReadControl& control) {
    // Limits and text are checked before the index is located, so a faulty request never opens a
    // database.
    if (limit < kMinimumLimit || limit > kMaximumLimit) {
        return failure(MemoryIndexError::invalid_limit(limit, kMinimumLimit, kMaximumLimit));
    }
    // Measured on the text as it was given, so surrounding white space counts towards the limit.
    if (sql.size() > kMaximumSqlBytes) {
        return failure(MemoryIndexError::query_too_long(sql.size(), kMaximumSqlBytes));
    }
    // A view into `sql`, used again inside the read below, so the caller's text has to stay alive
    // until this returns.
    const std::string_view query = trim_query(sql);
    if (query.empty()) {
        return failure(MemoryIndexError::empty_query());
    }
    const std::string wrapped = wrap_query(query, limit);
    auto access = reading::IndexAccess::locate(database_path);
    if (!access) {
        return failure(std::move(access).error());
    }
    bool first_read = true;
    return reading::read_index(
        access.value(), [&](const std::string& uri) -> Result<MemoryQueryResult> {
            // `exchange` returns true on the first attempt and false afterwards, so `restart` is
            // called only from the second attempt on. The rows already handed over came from a
            // read that is being repeated and must not be mixed with the new ones.
            if (!std::exchange(first_read, false) && !receiver.restart()) {
                return refused_by_receiver();
            }
            // Each attempt opens its own connection, which closes when the attempt ends, after its
            // statements are gone.
            auto opened = open_query_connection(uri, database_path, control);
            if (!opened) {
                return failure(std::move(opened).error());
            }
            return execute(opened.value().connection(), wrapped, query, limit, receiver);
        });
}

Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit,
                                             const reading::ReadControl& control) {
    ValueCollector collector;
    auto answer = query_memory_index(database_path, sql, limit, collector, control);
    // Rows are attached only to a successful answer; those gathered before a failure are discarded
    // with the collector.
    if (answer) {
        answer.value().rows = std::move(collector).take_rows();
    }
    return answer;
}

Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit, const Interruption& interrupted) {
    return query_memory_index(database_path, sql, limit, reading::read_control(interrupted));
}

Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit, MemoryQueryReceiver& receiver,
                                             const Interruption& interrupted) {
    // The caller's receiver may already have taken rows when the interruption ends the read, so it
    // should treat them as a result only once `end_rows` has been called.
    return query_memory_index(database_path, sql, limit, receiver,
                              reading::read_control(interrupted));
}

}  // namespace tovra::memory::engine::querying
