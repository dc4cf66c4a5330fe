/*
 * Checks the counts that memory_overview() reads from an index file. The first test uses IndexFile
 * to write documents of mixed kinds, lifecycles and archive states, closes the file and compares
 * all counts at once. The others cover an index without rows and paths that lead to no index,
 * where a fixed error message is expected.
 */
#include "memory/engine/querying/memory_overview.hpp"

#include <string>

#include <gtest/gtest.h>

#include "memory/engine/index_file.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine {
namespace {

using testing::IndexFile;

TEST(MemoryOverview, CountsDocumentsByKindStateAndLifecycle) {
    testing_support::TemporaryTree tree("overview");
    IndexFile index(tree.path("index.db"));
    const struct {
        const char* identity;
        const char* kind;
        const char* lifecycle;
        bool archived;
        int sections;
    } documents[] = {
        {"task:1", "task", "not-started", false, 3}, {"task:2", "task", "in-progress", false, 0},
        {"task:3", "task", "in-progress", false, 1}, {"task:4", "task", "completed", false, 0},
        {"task:5", "task", "cancelled", false, 0},   {"task:6", "task", "superseded", false, 0},
        {"task:7", "task", "completed", true, 2},    {"note:1", "note", nullptr, false, 0},
        {"note:2", "note", nullptr, true, 0},        {"decision:1", "decision", nullptr, false, 0},
        {"skill:1", "skill", nullptr, false, 0},     {"skill:2", "skill", nullptr, true, 0},
        {"task:8", "task", "someday", false, 0},  // matches no lifecycle: counted in total only
    };
    for (const auto& d : documents) {
        IndexFile::Document document(d.identity);
        document.kind(d.kind);
        // In this table only tasks have a lifecycle; for the other kinds it is left unset.
        if (d.lifecycle != nullptr) {
            document.in(d.lifecycle);
        }
        if (d.archived) {
            document.archived();
        }
        index.document(document);
        // Ordinals start at 0: a count of 3 writes sections 0, 1 and 2, and a count of 0 writes
        // none.
        for (int ordinal = 0; ordinal < d.sections; ++ordinal) {
            index.section(d.identity, static_cast<std::uint64_t>(ordinal));
        }
    }
    index.close();
    const auto overview = querying::memory_overview(tree.path("index.db"));
    ASSERT_TRUE(overview.ok()) << overview.error().message();
    // The last two values are totals that include archived documents: 13 rows in the table above,
    // and 3 + 1 + 2 = 6 sections, of which 2 belong to the archived task:7.
    EXPECT_EQ(overview.value(), (MemoryOverview{1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 13, 6}));
}

TEST(MemoryOverview, AnEmptyIndexCountsNothing) {
    testing_support::TemporaryTree tree("overview-empty");
    IndexFile(tree.path("index.db")).close();
    const auto overview = querying::memory_overview(tree.path("index.db"));
    ASSERT_TRUE(overview.ok());
    // Having no rows is a normal answer, equal to a default MemoryOverview, and not an error.
    EXPECT_EQ(overview.value(), MemoryOverview{});
}

TEST(MemoryOverview, WhatIsNoIndexFails) {
    testing_support::TemporaryTree tree("overview-failures");
    tree.file("notes.txt", "not a database\n");
    {
        auto db = platform::sqlite::Connection::open(tree.path("other.db"),
                                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db.value().execute_script("CREATE TABLE records (k);").ok());
    }
    // A folder and a missing file get the same message. other.db is a proper database and fails
    // only when documents is looked up. SQLite examines the content of notes.txt on first use and
    // not on opening, so that case is a failed read too.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {tree.path(), "memory index database does not exist: " + tree.path()},
        {tree.path("missing.db"),
         "memory index database does not exist: " + tree.path("missing.db")},
        {tree.path("other.db"), "read memory overview: no such table: documents"},
        {tree.path("notes.txt"), "read memory overview: file is not a database"},
    };
    for (const auto& c : cases) {
        const auto overview = querying::memory_overview(c.path);
        ASSERT_FALSE(overview.ok());
        EXPECT_EQ(overview.error().message(), c.message);
    }
}

}  // namespace
}  // namespace tovra::memory::engine
