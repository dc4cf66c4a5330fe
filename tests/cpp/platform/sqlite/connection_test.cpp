/*
 * Runs the SQLite wrapper against real databases, in memory where one connection is enough and in
 * temporary files where two connections or a file name matter. A Connection prepares or caches
 * statements and runs scripts; a Statement is bound, stepped and read, and failures come back as
 * results with SQLite's code and message. Waiting and long-running calls also heed an
 * interruption::Watch, which is not passed to the connection but only has to exist. The last tests
 * check that file_uri leads SQLite to the file of exactly the given name.
 */
#include "platform/sqlite/connection.hpp"
#include "platform/sqlite/uri.hpp"

#include "platform/interruption/interruption.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tovra::platform::sqlite {
namespace {

// NOMUTEX drops SQLite's own locking of a connection, so no two threads may use one connection at
// the same time.
constexpr int kCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;

// Each call gives a separate, empty database that lasts as long as its connection. The check is an
// EXPECT because an ASSERT only works in a function returning void.
Connection memory_database() {
    auto opened = Connection::open(":memory:", kCreate);
    EXPECT_TRUE(opened.ok());
    return std::move(opened).value();
}

TEST(SqliteConnection, ReportsExtendedCodesAndSqliteMessages) {
    Connection db = memory_database();
    ASSERT_TRUE(db.execute_script("CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER NOT NULL);"
                                  "INSERT INTO t VALUES ('a', 1);")
                    .ok());
    auto statement = db.cached("INSERT INTO t VALUES (?1, ?2)");
    ASSERT_TRUE(statement.ok());
    statement.value()->bind_text(1, "a");
    statement.value()->bind_int(2, 2);
    const auto duplicate = statement.value()->execute();
    ASSERT_FALSE(duplicate.ok());
    EXPECT_EQ(duplicate.error().code, SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(duplicate.error().message, "UNIQUE constraint failed: t.k");

    const auto syntax = db.execute_script("SELEC 1;");
    ASSERT_FALSE(syntax.ok());
    EXPECT_EQ(syntax.error().message, "near \"SELEC\": syntax error");
    EXPECT_FALSE(db.prepare("SELECT * FROM missing").ok());
    // SQLite itself reports no error for text without a statement and yields a null one, so the
    // wrapper has to make this a failure.
    EXPECT_FALSE(db.prepare("  -- nothing\n").ok());
}

TEST(SqliteConnection, BlobsKeepTheirBytesAndAnEmptyBlobIsNoNull) {
    Connection db = memory_database();
    auto prepared = db.prepare("SELECT ?1, typeof(?1), ?2, typeof(?2)");
    ASSERT_TRUE(prepared.ok());
    Statement& s = prepared.value();
    // The length is given because a view made from the literal alone would end at the first zero
    // byte.
    s.bind_blob(1, std::string_view("\0\xff", 2));
    // A default view has a null data pointer, which SQLite would bind as NULL; typeof in column 3
    // shows that the wrapper keeps the two apart.
    s.bind_blob(2, std::string_view());
    auto row = s.step();
    ASSERT_TRUE(row.ok() && row.value());
    EXPECT_EQ(s.column_blob(0), std::string_view("\0\xff", 2));
    EXPECT_EQ(s.column_text(1), "blob");
    EXPECT_EQ(s.column_bytes(2), 0u);
    EXPECT_EQ(s.column_text(3), "blob");
}

TEST(SqliteConnection, BindingsAndColumns) {
    Connection db = memory_database();
    auto prepared = db.prepare("SELECT ?1, ?2, ?3, ?4, ?5, typeof(?5)");
    ASSERT_TRUE(prepared.ok());
    Statement& s = prepared.value();
    EXPECT_EQ(s.parameter_count(), 5);
    s.bind_unsigned(1, ~std::uint64_t{0});  // saturates, never wraps to -1
    s.bind_text(2, std::string_view("a\0b", 3));
    s.bind_text_or_null(3, std::optional<std::string_view>());
    s.bind_unsigned_or_null(4, std::optional<std::uint64_t>(7));
    s.bind_flag(5, true);
    auto row = s.step();
    ASSERT_TRUE(row.ok() && row.value());
    EXPECT_EQ(s.column_int(0), 9223372036854775807);
    EXPECT_EQ(s.column_text(1), std::string_view("a\0b", 3));
    EXPECT_EQ(s.column_type(2), SQLITE_NULL);
    EXPECT_EQ(s.column_int(3), 7);
    EXPECT_EQ(s.column_text(5), "integer");
    EXPECT_EQ(s.column_name(5), "typeof(?5)");
    // A bind to a parameter that does not exist is reported by the next step.
    s.reset();
    // The reset has to come first, since SQLite refuses binds on a statement that is in the middle
    // of its rows. Index 9 is then out of range for 5 parameters, and the statement remembers that
    // until step().
    s.bind_int(9, 1);
    const auto failed = s.step();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, SQLITE_RANGE);
    EXPECT_EQ(s.expect_parameters(5).ok(), true);
    const auto wrong = s.expect_parameters(0);
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().message, "Wrong number of parameters passed to query. Got 0, needed 5");
}

TEST(SqliteConnection, ExecuteRefusesAStatementThatReturnsRows) {
    Connection db = memory_database();
    auto statement = db.cached("SELECT 1");
    ASSERT_TRUE(statement.ok());
    EXPECT_FALSE(statement.value()->execute().ok());
    EXPECT_TRUE(db.autocommit());
    ASSERT_TRUE(db.execute_script("BEGIN DEFERRED").ok());
    EXPECT_FALSE(db.autocommit());
}

TEST(SqliteConnection, PrepareTellsHowMuchOfTheTextItTook) {
    Connection db = memory_database();
    ASSERT_TRUE(db.execute_script("CREATE TABLE t (v);").ok());
    const struct {
        std::string sql;
        // Bytes taken by the first statement, its semicolon included: `SELECT 1; DELETE FROM t`
        // gives 9. A smaller number than the text's size means that something is left over. A zero
        // byte ends the text for SQLite, so the 24-byte case gives 8.
        std::size_t used;
        bool read_only;
    } cases[] = {
        {"SELECT 1", 8, true},
        {"SELECT 1 -- a comment", 21, true},
        {"SELECT 1; DELETE FROM t", 9, true},
        {std::string("SELECT 1\0; DELETE FROM t", 24), 8, true},
        {"DELETE FROM t", 13, false},
    };
    for (const auto& c : cases) {
        std::size_t used = 0;
        const auto statement = db.prepare(c.sql, used);
        ASSERT_TRUE(statement.ok()) << c.sql;
        EXPECT_EQ(used, c.used) << c.sql;
        EXPECT_EQ(statement.value().read_only(), c.read_only) << c.sql;
    }
}

TEST(SqliteConnection, TheCacheKeepsOneStatementPerText) {
    Connection db = memory_database();
    ASSERT_TRUE(db.execute_script("CREATE TABLE t (v INTEGER)").ok());
    Statement* first = db.cached("INSERT INTO t VALUES (?1)").value();
    first->bind_int(1, 1);
    ASSERT_TRUE(first->execute().ok());
    EXPECT_EQ(db.cached("INSERT INTO t VALUES (?1)").value(), first);
    // Many other texts evict the least recently used statements; every lookup still works.
    for (int i = 0; i < 100; ++i) {
        auto other = db.cached("SELECT " + std::to_string(i));
        ASSERT_TRUE(other.ok());
        auto row = other.value()->step();
        ASSERT_TRUE(row.ok() && row.value());
        EXPECT_EQ(other.value()->column_int(0), i);
    }
    // Looked up again because the evictions may have finalized the statement behind first, leaving
    // that pointer dangling.
    Statement* again = db.cached("INSERT INTO t VALUES (?1)").value();
    again->bind_int(1, 2);
    ASSERT_TRUE(again->execute().ok());
    auto count = db.cached("SELECT count(*), sum(v) FROM t");
    ASSERT_TRUE(count.value()->step().value());
    EXPECT_EQ(count.value()->column_int(0), 2);
    EXPECT_EQ(count.value()->column_int(1), 3);
    // Closing finalizes what the cache holds, even mid-step.
    EXPECT_TRUE(db.close().ok());
}

TEST(SqliteConnection, OpenFailuresCarrySqlitesText) {
    const auto missing = Connection::open("/nonexistent-folder/x.db", kCreate);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, SQLITE_CANTOPEN);
    EXPECT_EQ(missing.error().message, "unable to open database file");
    // As a C string this name would end at the zero byte and mean the file `a`, so it has to be
    // refused.
    EXPECT_FALSE(Connection::open(std::string("a\0b", 3), kCreate).ok());
}

// How long `second` waits to begin writing while `first` holds the write lock for `held`, and
// whether it got the lock; `second` waits up to `timeout`, and is interrupted after `interrupt`
// when one is given.
struct Wait {
    std::chrono::milliseconds took;
    bool locked;
};

Wait wait_for_writer(std::chrono::milliseconds held, int timeout,
                     std::optional<std::chrono::milliseconds> interrupt) {
    // Two :memory: connections would not share a database, so a real file is needed. The process
    // id keeps parallel runs apart, and a leftover file is removed first.
    const auto path = std::filesystem::temp_directory_path() /
                      ("tovra-sqlite-busy-" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(path);
    auto first = Connection::open(path.string(), kCreate).value();
    auto second = Connection::open(path.string(), kCreate).value();
    second.set_busy_timeout(timeout);
    // BEGIN IMMEDIATE takes the write lock at once, before the holder thread starts, so second is
    // sure to find it taken.
    EXPECT_TRUE(
        first.execute_script("CREATE TABLE t (v); BEGIN IMMEDIATE; INSERT INTO t VALUES (1);")
            .ok());
    std::thread holder([&] {
        std::this_thread::sleep_for(held);
        EXPECT_TRUE(first.execute_script("COMMIT").ok());
    });
    const auto start = std::chrono::steady_clock::now();
    // Without an interrupt time the predicate stays false, and only the freed lock or the timeout
    // ends the wait.
    const interruption::Watch watch([&] {
        return interrupt && std::chrono::steady_clock::now() - start >= *interrupt;
    });
    const bool locked = second.execute_script("BEGIN IMMEDIATE; COMMIT;").ok();
    // Measured before join(), which would otherwise add the rest of the holder's sleep.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    holder.join();
    std::filesystem::remove(path);
    return {took, locked};
}

TEST(SqliteConnection, ConnectionsWaitForLocksUntilTheTimeoutOrAnInterruption) {
    using std::chrono::milliseconds;
    const Wait released = wait_for_writer(milliseconds(100), 5000, std::nullopt);
    EXPECT_TRUE(released.locked);
    // The 200 ms timeout runs out while the lock is held for 800 ms, so the wait must end between
    // the two.
    const Wait timed_out = wait_for_writer(milliseconds(800), 200, std::nullopt);
    EXPECT_FALSE(timed_out.locked);
    EXPECT_GE(timed_out.took, milliseconds(200));
    EXPECT_LT(timed_out.took, milliseconds(800));
    // The release comes at 800 ms and the timeout at 5000 ms, so an earlier end can only be due to
    // the interruption.
    const Wait interrupted = wait_for_writer(milliseconds(800), 5000, milliseconds(50));
    EXPECT_FALSE(interrupted.locked);
    EXPECT_LT(interrupted.took, milliseconds(800));
}

TEST(SqliteConnection, AnInterruptedCallEndsItsStatement) {
    Connection db = memory_database();
    ASSERT_TRUE(db.execute_script("CREATE TABLE t (v); BEGIN; INSERT INTO t VALUES (1);").ok());
    interruption::Watch watch([] { return false; });
    watch.interrupt();
    // The recursion has no end condition and the watch's predicate is always false, so only the
    // interrupt() made beforehand can end this call.
    const auto endless = db.execute_script(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
        "INSERT INTO t SELECT x FROM c");
    ASSERT_FALSE(endless.ok());
    EXPECT_EQ(endless.error().code, SQLITE_INTERRUPT);
    // The write ended the transaction: nothing of it stays.
    EXPECT_TRUE(db.autocommit());
}

}  // namespace
}  // namespace tovra::platform::sqlite

namespace tovra::platform::sqlite {
namespace {

TEST(SqliteUri, EveryByteThatCouldBeSyntaxIsEncoded) {
    // Slashes stay as they are. The path follows an empty host, so `//host/x` gives four slashes
    // and host is not taken for a server name. Non-ASCII bytes are encoded one by one, valid UTF-8
    // or not.
    const std::pair<std::string, std::string> cases[] = {
        {"/a/b.db", "file:///a/b.db"},
        {"/a b/c?mode=rwc#x%y.db", "file:///a%20b/c%3Fmode%3Drwc%23x%25y.db"},
        {"//host/x", "file:////host/x"},
        {"/caf\xC3\xA9\xFF", "file:///caf%C3%A9%FF"},
    };
    for (const auto& [path, uri] : cases) {
        EXPECT_EQ(file_uri(path, ""), uri);
    }
    EXPECT_EQ(file_uri("/x", "mode=ro"), "file:///x?mode=ro");
}

TEST(SqliteUri, TheUriNamesTheLiteralFile) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("tovra-sqlite-uri-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // If the `?` reached SQLite unescaped in a URI, the file would be x.db and the rest a
    // parameter; the final check that x.db does not exist rules that out.
    const std::string odd = (folder / "x.db?mode=rwc").string();
    {
        // Opened without SQLITE_OPEN_URI, so the name is taken literally. The block closes this
        // connection before the file is opened again.
        auto db = Connection::open(odd, kCreate);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db.value().execute_script("CREATE TABLE t (v)").ok());
    }
    auto read_only = Connection::open(file_uri(odd, "mode=ro"),
                                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    ASSERT_TRUE(read_only.ok());
    EXPECT_TRUE(read_only.value().prepare("SELECT * FROM t").ok());
    EXPECT_FALSE(read_only.value().execute_script("INSERT INTO t VALUES (1)").ok());
    EXPECT_FALSE(Connection::open(file_uri((folder / "missing.db").string(), "mode=ro"),
                                  SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)
                     .ok());
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.db"));
    EXPECT_FALSE(std::filesystem::exists(folder / "x.db"));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tovra::platform::sqlite
