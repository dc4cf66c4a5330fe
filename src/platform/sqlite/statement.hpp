#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/sqlite/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tovra::platform::sqlite {

// One prepared statement, finalized on destruction. Parameters are bound by 1-based position.
// Texts are bound without a copy: a bound text must stay alive until the statement has been
// executed or reset. A failing bind is remembered and reported by the next step, so a row can be
// bound without a check after every value.
class Statement {
  public:
    Statement() = default;
    Statement(sqlite3* connection, sqlite3_stmt* statement) noexcept
        : connection_(connection), statement_(statement) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    int parameter_count() const noexcept;
    // True when running the statement cannot change the database.
    bool read_only() const noexcept;
    int column_count() const noexcept;
    std::string_view column_name(int column) const noexcept;

    // Fails, with the access layer's text, unless the statement has exactly `given` parameters.
    Result<void> expect_parameters(int given) const;

    void bind_int(int index, std::int64_t value) noexcept;
    // An unsigned value saturates at the largest signed 64-bit integer.
    void bind_unsigned(int index, std::uint64_t value) noexcept;
    void bind_flag(int index, bool value) noexcept { bind_int(index, value ? 1 : 0); }
    void bind_text(int index, std::string_view text) noexcept;
    void bind_null(int index) noexcept;
    // Bytes, bound without a copy like texts; an empty blob stays a blob, never NULL.
    void bind_blob(int index, std::string_view bytes) noexcept;
    // NULL for an absent value.
    void bind_text_or_null(int index, const std::optional<std::string_view>& text) noexcept;
    void bind_unsigned_or_null(int index, const std::optional<std::uint64_t>& value) noexcept;

    // Advances to the next row: true when a row is ready, false when the statement is done.
    Result<bool> step();
    // Runs the statement to its end, expecting no result row, and resets it for the next use.
    Result<void> execute();
    // Rewinds the statement; its bindings stay.
    void reset() noexcept;

    // Column values of the current row (0-based columns). A text view lives until the next step.
    int column_type(int column) const noexcept;
    std::int64_t column_int(int column) const noexcept;
    double column_real(int column) const noexcept;
    std::string_view column_text(int column) const noexcept;
    std::string_view column_blob(int column) const noexcept;
    std::size_t column_bytes(int column) const noexcept;

    sqlite3_stmt* handle() const noexcept { return statement_; }

  private:
    // Notes a failed bind (any code but SQLITE_OK) for the next step; the check is inline, as
    // every value of every row passes it.
    void bound(int code) noexcept;
    void remember_bind_failure(int code) noexcept;

    sqlite3* connection_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    std::optional<Error> bind_failure_;
};

}  // namespace tovra::platform::sqlite
