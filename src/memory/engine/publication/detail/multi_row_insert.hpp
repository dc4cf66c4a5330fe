#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/document_identities.hpp"
#include "platform/sqlite/connection.hpp"
#include "platform/sqlite/statement.hpp"

namespace tovra::memory::engine::publication::detail {

// "(?, ?, ...)": the values of one row, all parameters.
std::string parameter_row(int columns);

// "INSERT INTO <table> VALUES <row>, <row>, ...": `rows` copies of the values of one row.
std::string multi_row_insert_text(std::string_view table, std::string_view row, std::size_t rows);

// The sizes of the statements that take the rows left when a writer finishes, largest first. The
// rest goes in as few of them as its count needs (999 rows in 27): a statement of the exact
// count would be prepared anew for nearly every batch, and preparing one of 500 rows costs as
// much as writing 2,000; these are prepared once for a connection, which keeps them.
inline constexpr std::size_t kRemainderRowsPerStatement[] = {100, 10, 1};

// The rows of one table written in multi-row INSERT statements: rows are buffered and each full
// buffer goes in one statement, the rest in statements of the remainder sizes when `finish` is
// called. `Table` describes the table and its rows:
//   using Row = ...;                                  // what one buffered row holds
//   static constexpr std::string_view kTable;        // the table's name
//   static constexpr int kColumns;                   // parameters of a row
//   static constexpr std::string_view kRow;          // optional: the values of a row, for
//                                                    // a table with constant columns written
//                                                    // as literals ("(?, 1, ?)"); all
//                                                    // parameters when absent
//   static constexpr std::size_t kRowsPerStatement;  // rows of a full statement
//   static constexpr std::size_t kRemainderRows[];   // optional: the remainder sizes, largest
//                                                    // first and ending in 1, for a table whose
//                                                    // rows come in short runs; those of
//                                                    // `kRemainderRowsPerStatement` when absent
//   static constexpr std::string_view kPrepare;      // the operation named when preparing fails
//   static constexpr std::string_view kExecute;      // ... when binding or executing fails
//   static void bind(Statement&, int first, const Row&);  // the row from parameter `first` on
// and, for a table with foreign keys, whether a row's references are all to written documents:
//   static bool refers_to(const Row&, const DocumentIdentities&);
// which is asked of each row of a statement after it ran when a set of written documents is
// given (the connection then leaves the keys unenforced). When SQLite fails a statement, its rows
// before the failing one may stay written (a build's file keeps no journal to take them back);
// those, and rows found breaking a key, stay in the transaction, which the caller then abandons.
template <class Table>
class MultiRowInsert {
  public:
    using Row = typename Table::Row;

    explicit MultiRowInsert(platform::sqlite::Connection& connection,
                            const DocumentIdentities* written = nullptr)
        : connection_(connection),
          written_(written),
          row_(row_values()),
          full_(multi_row_insert_text(Table::kTable, row_, Table::kRowsPerStatement)) {
        buffer_.reserve(Table::kRowsPerStatement);
    }

    // Prepares the statements of every size a writer of the table uses on `connection` into its
    // cache, where the writers of the table then find them: done while the connection waits for
    // its first rows, the preparing is not in the writers' way.
    static Result<void> prepare(platform::sqlite::Connection& connection) {
        const std::string row = row_values();
        const auto cache = [&](std::size_t rows) -> Result<void> {
            auto prepared = connection.cached(multi_row_insert_text(Table::kTable, row, rows));
            if (!prepared) {
                return sqlite_failure(Table::kPrepare, std::move(prepared).error());
            }
            return {};
        };
        if (auto done = cache(Table::kRowsPerStatement); !done) {
            return done;
        }
        for (const std::size_t size : remainder_sizes()) {
            if (size < Table::kRowsPerStatement) {
                if (auto done = cache(size); !done) {
                    return done;
                }
            }
        }
        return {};
    }

    // Buffers the row; a full buffer is written at once.
    Result<void> add(Row row) {
        buffer_.push_back(std::move(row));
        if (buffer_.size() < Table::kRowsPerStatement) {
            return {};
        }
        auto done = flush(buffer_);
        buffer_.clear();
        return done;
    }

    // Writes the rows still buffered.
    Result<void> finish() {
        std::size_t first = 0;
        while (first < buffer_.size()) {
            std::size_t count = buffer_.size() - first;
            for (const std::size_t size : remainder_sizes()) {
                if (size < Table::kRowsPerStatement && size <= count) {
                    count = size;
                    break;
                }
            }
            if (auto done = flush(std::span(buffer_).subspan(first, count)); !done) {
                return done;
            }
            first += count;
        }
        buffer_.clear();
        return {};
    }

    std::uint64_t rows() const noexcept { return rows_; }
    std::uint64_t statements() const noexcept { return statements_; }

  private:
    static constexpr std::span<const std::size_t> remainder_sizes() {
        if constexpr (requires { Table::kRemainderRows; }) {
            return Table::kRemainderRows;
        } else {
            return kRemainderRowsPerStatement;
        }
    }

    static std::string row_values() {
        if constexpr (requires { Table::kRow; }) {
            return std::string(Table::kRow);
        } else {
            return parameter_row(Table::kColumns);
        }
    }

    // Writes the rows in one statement.
    Result<void> flush(std::span<const Row> rows) {
        const std::size_t count = rows.size();
        const std::string partial =
            count == Table::kRowsPerStatement
                ? std::string()
                : multi_row_insert_text(Table::kTable, row_, count);
        auto prepared = connection_.cached(partial.empty() ? full_ : partial);
        if (!prepared) {
            return sqlite_failure(Table::kPrepare, std::move(prepared).error());
        }
        platform::sqlite::Statement& statement = *prepared.value();
        const int parameters = static_cast<int>(count) * Table::kColumns;
        if (auto counted = statement.expect_parameters(parameters); !counted) {
            return sqlite_failure(Table::kExecute, std::move(counted).error());
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Table::bind(statement, static_cast<int>(i) * Table::kColumns + 1, rows[i]);
        }
        if (auto done = statement.execute(); !done) {
            return sqlite_failure(Table::kExecute, std::move(done).error());
        }
        if constexpr (requires(const Row& row, const DocumentIdentities& written) {
                          Table::refers_to(row, written);
                      }) {
            if (written_ != nullptr) {
                for (const Row& row : rows) {
                    if (!Table::refers_to(row, *written_)) {
                        return sqlite_failure(Table::kExecute, foreign_key_violation());
                    }
                }
            }
        }
        rows_ += count;
        ++statements_;
        return {};
    }

    platform::sqlite::Connection& connection_;
    const DocumentIdentities* written_;
    std::string row_;
    std::string full_;
    std::vector<Row> buffer_;
    std::uint64_t rows_ = 0;
    std::uint64_t statements_ = 0;
};

}  // namespace tovra::memory::engine::publication::detail
