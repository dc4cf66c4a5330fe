#include "memory/engine/querying/query_memory_index.hpp"

#include <sqlite3.h>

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

using detail::approximate_bytes;
using detail::approximate_column_bytes;
using detail::encode_value;
using detail::open_query_connection;
using detail::storage_class_name;

using platform::sqlite::Statement;

constexpr std::string_view kPrepareOperation = "prepare read-only memory query";
constexpr std::string_view kNullType = "Null";

// The text without surrounding white space and without one final ";".
std::string_view trim_query(std::string_view sql) {
    std::string_view trimmed = platform::text::trim(sql);
    if (trimmed.ends_with(';')) {
        trimmed.remove_suffix(1);
        trimmed = platform::text::trim_end(trimmed);
    }
    return trimmed;
}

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
    std::size_t wrapped_used = 0;
    auto statement = connection.prepare(wrapped, wrapped_used);
    if (!statement) {
        return sqlite_failure(kPrepareOperation, std::move(statement).error());
    }
    std::size_t query_used = 0;
    auto alone = connection.prepare(query, query_used);
    if (!alone) {
        return sqlite_failure(kPrepareOperation, std::move(alone).error());
    }
    if (wrapped_used != wrapped.size() || query_used != query.size()) {
        return refuse_query("the memory query must be exactly one statement");
    }
    if (!statement.value().read_only() || !alone.value().read_only()) {
        return refuse_query("the memory query must not write");
    }
    return std::move(statement).value();
}

// The accumulator of one execution: names, storage classes, the rows read so far and the
// running size estimate.
class RowCollector {
  public:
    RowCollector(const Statement& statement, std::uint64_t limit) : limit_(limit) {
        const int count = statement.column_count();
        result_.columns.reserve(static_cast<std::size_t>(count));
        for (int column = 0; column < count; ++column) {
            result_.columns.push_back(platform::text::lossy_utf8(statement.column_name(column)));
            estimate_ = add(estimate_, result_.columns.back().size() + kNullType.size());
        }
        result_.types.assign(result_.columns.size(), kNullType);
    }

    Result<void> check_estimate() const {
        if (estimate_ > kMaximumResultBytes) {
            return failure(MemoryIndexError::result_too_large(estimate_, kMaximumResultBytes));
        }
        return {};
    }

    bool full() const { return result_.rows.size() >= limit_; }

    // Reads the current row: its values are copied only after their size fits the budget.
    Result<void> add_row(const Statement& statement) {
        note_types(statement);
        std::vector<MemoryQueryValue>& row = result_.rows.emplace_back();
        row.reserve(result_.columns.size());
        for (int column = 0; column < static_cast<int>(result_.columns.size()); ++column) {
            const auto known = approximate_column_bytes(statement, column);
            if (known) {
                if (auto fits = count(*known); !fits) {
                    return fits;
                }
                // A text whose size is known has been found to be valid UTF-8.
                row.push_back(encode_value(statement, column, true));
            } else {
                row.push_back(encode_value(statement, column));
                if (auto fits = count(approximate_bytes(row.back())); !fits) {
                    return fits;
                }
            }
        }
        return {};
    }

    // The row beyond the limit adds only its storage classes; its values are never read.
    void note_types(const Statement& statement) {
        for (std::size_t column = 0; column < result_.types.size(); ++column) {
            if (result_.types[column] == kNullType) {
                result_.types[column] =
                    storage_class_name(statement.column_type(static_cast<int>(column)));
            }
        }
    }

    MemoryQueryResult finish(bool truncated) && {
        result_.truncated = truncated;
        return std::move(result_);
    }

  private:
    static std::uint64_t add(std::uint64_t a, std::uint64_t b) {
        return b > std::numeric_limits<std::uint64_t>::max() - a
                   ? std::numeric_limits<std::uint64_t>::max()
                   : a + b;
    }

    Result<void> count(std::uint64_t bytes) {
        estimate_ = add(estimate_, bytes);
        return check_estimate();
    }

    std::uint64_t limit_;
    std::uint64_t estimate_ = 0;
    MemoryQueryResult result_;
};

// Prepares the wrapped statement, checks that it holds exactly the caller's one query (`query`,
// the trimmed text), and reads at most `limit` + 1 rows of it within the limits on columns and
// result size.
Result<MemoryQueryResult> execute(platform::sqlite::Connection& connection,
                                  std::string_view wrapped, std::string_view query,
                                  std::uint64_t limit) {
    auto prepared = prepare_query(connection, wrapped, query);
    if (!prepared) {
        return failure(std::move(prepared).error());
    }
    Statement& statement = prepared.value();
    const auto columns = static_cast<std::uint64_t>(statement.column_count());
    if (columns > kMaximumColumns) {
        return failure(MemoryIndexError::too_many_columns(columns, kMaximumColumns));
    }
    RowCollector collector(statement, limit);
    if (auto unbound = statement.expect_parameters(0); !unbound) {
        return sqlite_failure("execute read-only memory query", std::move(unbound).error());
    }
    if (auto fits = collector.check_estimate(); !fits) {
        return failure(std::move(fits).error());
    }
    for (;;) {
        auto stepped = statement.step();
        if (!stepped) {
            return sqlite_failure("read memory query row", std::move(stepped).error());
        }
        if (!stepped.value()) {
            return std::move(collector).finish(false);
        }
        if (collector.full()) {
            collector.note_types(statement);
            return std::move(collector).finish(true);
        }
        if (auto added = collector.add_row(statement); !added) {
            return failure(std::move(added).error());
        }
    }
}

}  // namespace

Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit,
                                             const reading::ReadControl& control) {
    if (limit < kMinimumLimit || limit > kMaximumLimit) {
        return failure(MemoryIndexError::invalid_limit(limit, kMinimumLimit, kMaximumLimit));
    }
    if (sql.size() > kMaximumSqlBytes) {
        return failure(MemoryIndexError::query_too_long(sql.size(), kMaximumSqlBytes));
    }
    const std::string_view query = trim_query(sql);
    if (query.empty()) {
        return failure(MemoryIndexError::empty_query());
    }
    const std::string wrapped = wrap_query(query, limit);
    auto access = reading::IndexAccess::locate(database_path);
    if (!access) {
        return failure(std::move(access).error());
    }
    return reading::read_index(
        access.value(), [&](const std::string& uri) -> Result<MemoryQueryResult> {
            auto opened = open_query_connection(uri, database_path, control);
            if (!opened) {
                return failure(std::move(opened).error());
            }
            return execute(opened.value().connection(), wrapped, query, limit);
        });
}

Result<MemoryQueryResult> query_memory_index(const std::string& database_path, std::string_view sql,
                                             std::uint64_t limit, const Interruption& interrupted) {
    return query_memory_index(database_path, sql, limit, reading::read_control(interrupted));
}

}  // namespace tovra::memory::engine::querying
