/*
 * Follows an index file through its build connection: opened with the schema in place, finished,
 * then read again through a separate connection. It also pins the error messages of the two ways
 * opening fails here.
 */
#include "memory/engine/publication/detail/database.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "memory/engine/index_fixture.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using Rows = std::vector<engine::testing::Row>;

TEST(IndexDatabase, ABuildConnectionAndItsEnd) {
    testing_support::TemporaryTree tree("index-database");
    const std::string path = tree.path("a.db");
    auto opened = open_index(path);
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    auto& db = opened.value();
    // No autocommit means that open_index leaves a transaction open. In the row compared next,
    // synchronous 0 is OFF and temp_store 2 is MEMORY.
    EXPECT_FALSE(db.autocommit());
    // Foreign keys are the row writers' to check (DocumentIdentities).
    EXPECT_EQ(engine::testing::rows(db,
                                    "SELECT * FROM pragma_journal_mode, pragma_foreign_keys, "
                                    "pragma_synchronous, pragma_temp_store"),
              (Rows{{"off", "0", "0", "2"}}));
    ASSERT_TRUE(finish_index(db, true).ok());
    // A null handle shows that finishing also closed the connection, hence the reopening below.
    EXPECT_EQ(db.handle(), nullptr);

    auto reopened = platform::sqlite::Connection::open(path, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(reopened.ok());
    EXPECT_EQ(engine::testing::rows(reopened.value(), "SELECT * FROM meta"), (Rows{{"3", "1"}}));

    // The schema text fails on a file that holds it already; the connection is closed then.
    const auto again = open_index(path);
    ASSERT_FALSE(again.ok());
    // The prefix names the step that failed; the rest is SQLite's own message.
    EXPECT_EQ(again.error().message(), "create memory schema: table meta already exists");

    auto rolled = open_index(tree.path("b.db"));
    ASSERT_TRUE(rolled.ok());
    EXPECT_TRUE(finish_index(rolled.value(), false).ok());

    // SQLite would create the file but not the folders above it, so this fails at opening, before
    // any schema is run.
    const auto missing = open_index(tree.path("no/such/folder/c.db"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(),
              "open temporary memory index: unable to open database file");
}

}  // namespace
}  // namespace tovra::memory::engine::publication::detail
