/*
 * Opens a SQLite connection whose statements and lock waits end at a deadline or at the caller's
 * request. `open` first applies the defensive settings, then registers two callbacks that share
 * one `Watch`: one runs while a statement executes, the other while a lock is held elsewhere. Both
 * leave the decision to `should_stop`.
 */
#include "memory/engine/reading/read_only_connection.hpp"

#include <sqlite3.h>

#include <algorithm>

namespace tovra::memory::engine::reading {
namespace {

// The virtual machine instructions between two looks at the clock.
constexpr int kInstructionsPerCheck = 1000;
// How often the interruption check is asked while a statement runs or waits for a lock.
constexpr auto kInterruptionInterval = std::chrono::milliseconds(20);
// The longest single sleep while another connection holds a lock.
constexpr int kLongestLockSleepMilliseconds = 20;

platform::sqlite::Result<void> configure(sqlite3* handle) {
    const struct {
        int option;
        int value;
    } settings[] = {
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
        {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
    };
    for (const auto& setting : settings) {
        // Starts at a value that no setting uses, so a setting SQLite does not report back counts
        // as not applied.
        int applied = -1;
        const int code = sqlite3_db_config(handle, setting.option, setting.value, &applied);
        if (code != SQLITE_OK || applied != setting.value) {
            return platform::sqlite::failure(platform::sqlite::Error{
                code == SQLITE_OK ? SQLITE_ERROR : code, "unable to configure the connection"});
        }
    }
    return {};
}

}  // namespace

bool ReadOnlyConnection::should_stop(Watch& watch, Clock::time_point now) noexcept {
    // The flag stays set once the check has said stop, so later statements end too. A passed
    // deadline returns here without setting it, which keeps `interrupted()` false for a mere
    // timeout.
    if (watch.interrupted || now >= watch.control.deadline) {
        return true;
    }
    if (watch.control.interrupted && now >= watch.next_look) {
        watch.next_look = now + kInterruptionInterval;
        try {
            watch.interrupted = watch.control.interrupted();
        } catch (...) {
            // An exception must not travel through SQLite's C frames, so a check that throws
            // counts as a request to stop.
            watch.interrupted = true;
        }
    }
    return watch.interrupted;
}

int ReadOnlyConnection::stop_statement(void* watch) noexcept {
    return should_stop(*static_cast<Watch*>(watch), Clock::now()) ? 1 : 0;
}

// SQLite's busy timeout, in short sleeps between which the deadline and the interruption check
// are looked at.
int ReadOnlyConnection::wait_for_lock(void* data, int attempts) noexcept {
    Watch& watch = *static_cast<Watch*>(data);
    const auto now = Clock::now();
    // SQLite counts the attempts from 0 for each new lock wait, so the busy timeout starts afresh
    // here.
    if (attempts == 0) {
        watch.busy_since = now;
    }
    const auto waited = now - watch.busy_since;
    if (should_stop(watch, now) ||
        waited >= std::chrono::milliseconds(platform::sqlite::kBusyTimeoutMilliseconds)) {
        // Zero tells SQLite to stop retrying; the blocked call then fails as busy.
        return 0;
    }
    // Sleeps grow by one millisecond: attempt 0 sleeps 1 ms, attempt 19 sleeps 20 ms, and later
    // ones stay at 20 ms.
    sqlite3_sleep(std::min(attempts + 1, kLongestLockSleepMilliseconds));
    return 1;
}

platform::sqlite::Result<ReadOnlyConnection> ReadOnlyConnection::open(const std::string& name,
                                                                      int flags,
                                                                      ReadControl control) {
    auto opened = platform::sqlite::Connection::open(name, flags);
    if (!opened) {
        return platform::sqlite::failure(std::move(opened).error());
    }
    auto watch = std::make_unique<Watch>(Watch{std::move(control), {}, {}, false});
    sqlite3* handle = opened.value().handle();
    if (auto configured = configure(handle); !configured) {
        return platform::sqlite::failure(std::move(configured).error());
    }
    sqlite3_progress_handler(handle, kInstructionsPerCheck, stop_statement, watch.get());
    sqlite3_busy_handler(handle, wait_for_lock, watch.get());
    return ReadOnlyConnection(std::move(watch), std::move(opened).value());
}

}  // namespace tovra::memory::engine::reading
