#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "memory/engine/interruption.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::reading {

using Clock = std::chrono::steady_clock;

// How long one read of an index may run: past it, SQLite interrupts the running statement, which
// then fails with SQLite's "interrupted".
inline constexpr std::chrono::seconds kReadTimeLimit{10};

// What may end a read early: the deadline, and the caller's interruption check.
struct ReadControl {
    Clock::time_point deadline;
    Interruption interrupted;
};

// The control of a read that starts now and may run for the whole time limit.
inline ReadControl read_control(Interruption interrupted = {}) {
    return ReadControl{Clock::now() + kReadTimeLimit, std::move(interrupted)};
}

// A connection of one read of the index, closed with it. Whatever the file holds, SQLite runs
// defensively on it: no extension loading, no FTS3 tokenizer pointers, views and triggers of the
// file limited to innocuous functions. Every statement is interrupted once the deadline passed or
// the interruption check said so, and a lock held by another connection is waited for at most
// the busy timeout, as long as neither happens.
class ReadOnlyConnection {
  public:
    // Opens the database named by `name` (a "file:" URI or ":memory:") with the open flags.
    static platform::sqlite::Result<ReadOnlyConnection> open(const std::string& name, int flags,
                                                             ReadControl control);

    platform::sqlite::Connection& connection() noexcept { return connection_; }

    // Whether the interruption check ended a statement of this connection.
    bool interrupted() const noexcept { return watch_->interrupted; }

  private:
    // Read by SQLite's progress and busy handlers: it lives at a fixed address and outlives the
    // connection (members are destroyed in reverse order).
    struct Watch {
        ReadControl control;
        Clock::time_point next_look;
        Clock::time_point busy_since;
        bool interrupted = false;
    };

    ReadOnlyConnection(std::unique_ptr<Watch> watch, platform::sqlite::Connection connection)
        : watch_(std::move(watch)), connection_(std::move(connection)) {}

    static int stop_statement(void* watch) noexcept;
    static int wait_for_lock(void* watch, int attempts) noexcept;
    static bool should_stop(Watch& watch, Clock::time_point now) noexcept;

    std::unique_ptr<Watch> watch_;
    platform::sqlite::Connection connection_;
};

}  // namespace tovra::memory::engine::reading
