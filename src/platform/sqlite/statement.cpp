/*
 * Carries one prepared SQLite statement through its cycle of binding, stepping, reading columns
 * and rewinding. The bind methods return nothing: each passes SQLite's result code to `bound`,
 * which keeps a failure in `bind_failure_` until `step` hands it out in place of running the
 * statement. `execute` wraps `step` and `reset` for statements without result rows. Binding
 * belongs before the first step or after a reset, because SQLite refuses to bind on a statement
 * that is part-way through its rows.
 */
#include "platform/sqlite/statement.hpp"

#include <sqlite3.h>

#include <limits>
#include <string>
#include <utility>

namespace tovra::platform::sqlite {
namespace {

// SQLite's message describes the latest call on the connection, so call this straight after the
// failure; the text is copied into the Error.
Error connection_error(sqlite3* connection, int code) {
    return Error{code, sqlite3_errmsg(connection)};
}

}  // namespace

// Taking the handle and leaving null behind keeps a single owner, so the statement is finalized
// once.
Statement::Statement(Statement&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      statement_(std::exchange(other.statement_, nullptr)),
      bind_failure_(std::move(other.bind_failure_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held so far would leak if it were overwritten. The self-assignment check
        // above keeps this from finalizing the handle that is about to be kept.
        sqlite3_finalize(statement_);
        connection_ = std::exchange(other.connection_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
        bind_failure_ = std::move(other.bind_failure_);
    }
    return *this;
}

Statement::~Statement() {
    // Finalizing null is a no-op, which covers default-constructed and moved-from objects.
    sqlite3_finalize(statement_);
}

int Statement::parameter_count() const noexcept {
    return sqlite3_bind_parameter_count(statement_);
}

bool Statement::read_only() const noexcept {
    return sqlite3_stmt_readonly(statement_) != 0;
}

int Statement::column_count() const noexcept {
    return sqlite3_column_count(statement_);
}

std::string_view Statement::column_name(int column) const noexcept {
    const char* name = sqlite3_column_name(statement_, column);
    // SQLite gives null for a column out of range or when memory runs out, and a view cannot be
    // built from null.
    return name == nullptr ? std::string_view() : std::string_view(name);
}

Result<void> Statement::expect_parameters(int given) const {
    // SQLite reports the highest parameter number, not how many are used: a query with only ?1 and
    // ?3 needs 3.
    const int needed = parameter_count();
    if (given == needed) {
        return {};
    }
    return failure(Error{SQLITE_RANGE, "Wrong number of parameters passed to query. Got " +
                                           std::to_string(given) + ", needed " +
                                           std::to_string(needed)});
}

void Statement::remember_bind_failure(int code) noexcept {
    // The first failure wins; later binds of the same row do not replace it.
    if (bind_failure_) {
        return;
    }
    // Copying the message allocates and may throw, which would end the program inside a noexcept
    // method. The fallback keeps the code with an empty message.
    try {
        bind_failure_ = connection_error(connection_, code);
    } catch (...) {
        bind_failure_.emplace();
        bind_failure_->code = code;
    }
}

void Statement::bound(int code) noexcept {
    if (code != SQLITE_OK) [[unlikely]] {
        remember_bind_failure(code);
    }
}

void Statement::bind_int(int index, std::int64_t value) noexcept {
    bound(sqlite3_bind_int64(statement_, index, value));
}

void Statement::bind_unsigned(int index, std::uint64_t value) noexcept {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A bare cast would turn 2^63 into a negative number; here it is stored as 2^63 - 1.
    bind_int(index, static_cast<std::int64_t>(value < largest ? value : largest));
}

void Statement::bind_text(int index, std::string_view text) noexcept {
    // SQLite wants a non-null pointer for an empty text; a null one would bind NULL.
    const char* data = text.data() == nullptr ? "" : text.data();
    // The length is passed explicitly, so the view needs no terminating NUL.
    bound(sqlite3_bind_text64(statement_, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

void Statement::bind_blob(int index, std::string_view bytes) noexcept {
    const char* data = bytes.data() == nullptr ? "" : bytes.data();
    bound(sqlite3_bind_blob64(statement_, index, data, bytes.size(), SQLITE_STATIC));
}

void Statement::bind_null(int index) noexcept {
    bound(sqlite3_bind_null(statement_, index));
}

void Statement::bind_text_or_null(int index, const std::optional<std::string_view>& text) noexcept {
    // A present but empty text is bound as empty text, distinct from NULL.
    if (text) {
        bind_text(index, *text);
    } else {
        bind_null(index);
    }
}

void Statement::bind_unsigned_or_null(int index,
                                      const std::optional<std::uint64_t>& value) noexcept {
    if (value) {
        bind_unsigned(index, *value);
    } else {
        bind_null(index);
    }
}

Result<bool> Statement::step() {
    if (bind_failure_) {
        Error error = *std::move(bind_failure_);
        // Moving the error out leaves the optional engaged, so without this reset every later step
        // would fail again with an emptied error.
        bind_failure_.reset();
        return failure(std::move(error));
    }
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    // Read both before any other call on this connection, which could replace them.
    return failure(Error{sqlite3_extended_errcode(connection_), sqlite3_errmsg(connection_)});
}

Result<void> Statement::execute() {
    Result<bool> stepped = step();
    // Resetting before looking at the outcome rewinds the statement on failure too. The error is
    // already copied into `stepped`.
    reset();
    if (!stepped) {
        return failure(std::move(stepped).error());
    }
    // Only one step was made, so a statement that yields rows is cut off at its first one.
    if (stepped.value()) {
        return failure(Error{SQLITE_MISUSE, "statement returned a row where none was expected"});
    }
    return {};
}

void Statement::reset() noexcept {
    // The ignored return code repeats the failure of the last step, which `step` has already
    // reported.
    sqlite3_reset(statement_);
}

// Ask for the type before reading the value: a converting read, such as text from an integer,
// leaves it undefined.
int Statement::column_type(int column) const noexcept {
    return sqlite3_column_type(statement_, column);
}

std::int64_t Statement::column_int(int column) const noexcept {
    return sqlite3_column_int64(statement_, column);
}

double Statement::column_real(int column) const noexcept {
    return sqlite3_column_double(statement_, column);
}

std::string_view Statement::column_text(int column) const noexcept {
    // Fetch the text before its size: this call may convert the value to UTF-8, and the byte count
    // must describe the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (text == nullptr) {
        return {};
    }
    return std::string_view(text,
                            static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::string_view Statement::column_blob(int column) const noexcept {
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    // SQLite returns null for a zero-length blob as well as for NULL, so both come back as an
    // empty view; `column_type` tells them apart.
    if (blob == nullptr) {
        return {};
    }
    return std::string_view(blob,
                            static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::size_t Statement::column_bytes(int column) const noexcept {
    return static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
}

}  // namespace tovra::platform::sqlite
