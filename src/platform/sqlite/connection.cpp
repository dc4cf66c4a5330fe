/*
 * Owns a SQLite handle and turns its failures into Result values. open() installs two callbacks,
 * one for long statements and one for lock waits, through which an interrupted call gets out of
 * SQLite. Statements come either from prepare(), owned by the caller, or from cached(), owned by
 * the connection and reused by SQL text. Cached statements are dropped before the handle is
 * closed.
 */
#include "platform/sqlite/connection.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/interruption/interruption.hpp"

namespace tovra::platform::sqlite {
namespace {

// The virtual machine instructions between two looks at the interruption of the call.
constexpr int kInstructionsBetweenPolls = 10000;
// The longest single sleep while another connection holds a lock.
constexpr int kLongestLockSleepMilliseconds = 10;

// Ends the running statement (SQLITE_INTERRUPT) once the call that runs it is interrupted; a
// statement of an explicit transaction that writes then rolls the whole transaction back.
int stop_interrupted(void*) noexcept {
    return interruption::poll() ? 1 : 0;
}

// SQLite's wait for another connection's lock, in short sleeps up to the timeout that `data`
// holds: an interrupted call stops waiting at once.
int wait_for_lock(void* data, int attempts) noexcept {
    // The timeout travels as the pointer's own value, so there is no object behind it to keep
    // alive or free.
    const auto timeout = reinterpret_cast<std::intptr_t>(data);
    // Call n sleeps n + 1 ms, at most 10, so the time already slept follows from the count: 1 + 2
    // + 3 = 6 ms after 3 attempts, 55 + 2 * 10 = 75 ms after 12.
    const std::intptr_t slept =
        attempts <= kLongestLockSleepMilliseconds
            ? std::intptr_t{attempts} * (attempts + 1) / 2
            : std::intptr_t{kLongestLockSleepMilliseconds} * (kLongestLockSleepMilliseconds + 1) / 2 +
                  std::intptr_t{attempts - kLongestLockSleepMilliseconds} *
                      kLongestLockSleepMilliseconds;
    // Zero makes SQLite give up on the lock. A timeout of 0 ends here on the first call, without
    // sleeping.
    if (slept >= timeout || interruption::poll()) {
        return 0;
    }
    sqlite3_sleep(std::min(attempts + 1, kLongestLockSleepMilliseconds));
    return 1;
}

}  // namespace

// The callbacks get no pointer to this object, so a move needs no new registration. The source is
// left with a null handle and closes nothing.
Connection::Connection(Connection&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      cache_(std::move(other.cache_)),
      uses_(other.uses_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        release();
        connection_ = std::exchange(other.connection_, nullptr);
        cache_ = std::move(other.cache_);
        uses_ = other.uses_;
    }
    return *this;
}

Connection::~Connection() {
    release();
}

// sqlite3_close_v2 also accepts a handle with unfinished statements and frees it after the last
// one is finalized.
void Connection::release() noexcept {
    cache_.clear();
    if (connection_ != nullptr) {
        sqlite3_close_v2(std::exchange(connection_, nullptr));
    }
}

// With a handle, the details come from its most recent call and `code` is ignored, so ask before
// using the connection again.
Error Connection::error(int code) const {
    if (connection_ == nullptr) {
        return Error{code, sqlite3_errstr(code)};
    }
    return Error{sqlite3_extended_errcode(connection_), sqlite3_errmsg(connection_)};
}

Result<Connection> Connection::open(const std::string& path, int flags) {
    // c_str() would end at the NUL and open a different, shorter path.
    if (path.find('\0') != std::string::npos) {
        return failure(Error{SQLITE_CANTOPEN, sqlite3_errstr(SQLITE_CANTOPEN)});
    }
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    // SQLite usually returns a handle even when opening fails; owning it before the check gets it
    // closed and lets error() read its message.
    Connection connection(handle);
    if (code != SQLITE_OK) {
        return failure(connection.error(code));
    }
    sqlite3_extended_result_codes(handle, 1);
    connection.set_busy_timeout(kBusyTimeoutMilliseconds);
    sqlite3_progress_handler(handle, kInstructionsBetweenPolls, stop_interrupted, nullptr);
    return connection;
}

void Connection::set_busy_timeout(int milliseconds) noexcept {
    sqlite3_busy_handler(connection_, wait_for_lock,
                         reinterpret_cast<void*>(std::intptr_t{std::max(milliseconds, 0)}));
}

// Statements that ran before the failing one are not undone by sqlite3_exec itself.
Result<void> Connection::execute_script(const std::string& sql) {
    char* message = nullptr;
    const int code = sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, &message);
    if (code == SQLITE_OK) {
        return {};
    }
    Error reported = error(code);
    if (message != nullptr) {
        reported.message = message;
        sqlite3_free(message);
    }
    return failure(std::move(reported));
}

Result<Statement> Connection::prepare(std::string_view sql) {
    std::size_t used = 0;
    return prepare(sql, used);
}

// `used` is the offset just after the first statement, 9 for "SELECT 1; SELECT 2", from which a
// caller can prepare the next one.
Result<Statement> Connection::prepare(std::string_view sql, std::size_t& used) {
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return failure(Error{SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG)});
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v2(connection_, sql.data(), static_cast<int>(sql.size()),
                                        &statement, &tail);
    used = tail == nullptr ? 0 : static_cast<std::size_t>(tail - sql.data());
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        return failure(error(code));
    }
    // Blank or comment-only text compiles successfully to no statement.
    if (statement == nullptr) {
        return failure(Error{SQLITE_MISUSE, "the text holds no SQL statement"});
    }
    return Statement(connection_, statement);
}

// The pointer stays valid until its entry is evicted or the cache is cleared; entries are
// allocated separately, so growth doesn't move them. Asking again for the same text resets the
// statement, which ends a read still in progress on it.
Result<Statement*> Connection::cached(std::string_view sql) {
    ++uses_;
    for (const auto& entry : cache_) {
        if (entry->sql == sql) {
            entry->last_use = uses_;
            entry->statement.reset();
            return &entry->statement;
        }
    }
    Result<Statement> prepared = prepare(sql);
    if (!prepared) {
        return failure(std::move(prepared).error());
    }
    // Runs after a successful prepare, so bad SQL evicts nothing. Among last uses 4, 9 and 7, the
    // entry with 4 goes.
    if (cache_.size() >= kCacheCapacity) {
        const auto oldest = std::min_element(
            cache_.begin(), cache_.end(),
            [](const auto& a, const auto& b) { return a->last_use < b->last_use; });
        cache_.erase(oldest);
    }
    cache_.push_back(std::make_unique<CachedStatement>(
        CachedStatement{std::string(sql), std::move(prepared).value(), uses_}));
    return &cache_.back()->statement;
}

bool Connection::autocommit() const noexcept {
    return sqlite3_get_autocommit(connection_) != 0;
}

// sqlite3_close refuses while statements are unfinished. That error is read first, then the handle
// is given up anyway, so the connection ends closed either way and a second call succeeds.
Result<void> Connection::close() {
    cache_.clear();
    if (connection_ == nullptr) {
        return {};
    }
    const int code = sqlite3_close(connection_);
    if (code == SQLITE_OK) {
        connection_ = nullptr;
        return {};
    }
    Error closing = error(code);
    sqlite3_close_v2(std::exchange(connection_, nullptr));
    return failure(std::move(closing));
}

}  // namespace tovra::platform::sqlite
