#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlite/error.hpp"
#include "platform/sqlite/statement.hpp"

struct sqlite3;

namespace tovra::platform::sqlite {

// How long a connection waits for another process's lock before it gives up.
inline constexpr int kBusyTimeoutMilliseconds = 5000;

// One SQLite connection, owned by one caller and used by one thread at a time. Every connection
// reports extended result codes and waits up to the busy timeout for locks; once the call that
// runs a statement is interrupted (platform::interruption), the statement ends with
// SQLITE_INTERRUPT and a wait for a lock ends at once. It keeps a small
// cache of prepared statements keyed by their text, so a statement run for every row is
// prepared once. The connection is closed on destruction when `close` was not called.
class Connection {
  public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();

    // Opens the database at `path` with SQLite's open flags. The caller decides how the name is
    // read: pass an absolute path (never a name made from outside text that could read as a
    // "file:" URI) or a URI built for the purpose.
    static Result<Connection> open(const std::string& path, int flags);

    // How long this connection waits for another connection's lock (kBusyTimeoutMilliseconds
    // until set).
    void set_busy_timeout(int milliseconds) noexcept;

    // Runs every statement of the text, in order, stopping at the first failure.
    Result<void> execute_script(const std::string& sql);

    // A new statement for the first statement of the text.
    Result<Statement> prepare(std::string_view sql);
    // The same, also telling how many bytes of the text the statement took (up to and with its
    // ";"; SQLite reads no further than a NUL byte).
    Result<Statement> prepare(std::string_view sql, std::size_t& used);

    // The cached statement for the text, prepared on first use and rewound for this one. The
    // reference stays valid until the next call of `cached` (which may evict it).
    Result<Statement*> cached(std::string_view sql);

    // True when no transaction is open.
    bool autocommit() const noexcept;

    // Finalizes the cached statements and closes the connection. On failure the connection is
    // released all the same and the error is returned.
    Result<void> close();

    sqlite3* handle() const noexcept { return connection_; }

  private:
    struct CachedStatement {
        std::string sql;
        Statement statement;
        std::uint64_t last_use = 0;
    };

    explicit Connection(sqlite3* connection) noexcept : connection_(connection) {}
    Error error(int code) const;
    void release() noexcept;

    static constexpr std::size_t kCacheCapacity = 32;

    sqlite3* connection_ = nullptr;
    std::vector<std::unique_ptr<CachedStatement>> cache_;
    std::uint64_t uses_ = 0;
};

}  // namespace tovra::platform::sqlite
