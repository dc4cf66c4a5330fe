// Hostile requests against the read-only query: each is refused with its error, within the
// deadline, without changing a byte of the index or adding a file beside it.

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "memory/engine/index_file.hpp"
#include "memory/engine/querying/query_memory_index.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine::querying::detail {
namespace {

using engine::testing::FileSnapshot;
using engine::testing::IndexFile;
using reading::Clock;
using reading::ReadControl;
using Kind = MemoryIndexErrorKind;

constexpr auto kDeadline = std::chrono::milliseconds(1000);
constexpr auto kSlack = std::chrono::milliseconds(1500);

// Which file the request names.
enum class Target {
    index,           // a memory index of 200 documents
    missing,         // nothing at the path
    folder,          // a directory
    uri_named,       // a memory index whose file name reads like a URI with options
    uri_missing,     // a missing file whose name reads like a URI that would create it
    corrupt,         // an index whose data pages were overwritten
    damaged_schema,  // an index whose schema pages were overwritten
    not_database,    // a text file
    endless_view,    // a foreign file whose `documents` is an endless recursive view
    write_ahead,     // a foreign database in write-ahead-log mode
};

struct HostileCase {
    const char* name;
    std::string sql;
    std::uint64_t limit;
    Target target;
    Kind kind;
    std::string message;  // the whole message; "<path>" stands for the path
};

std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

std::string columns(int count) {
    std::string sql = "SELECT 0";
    for (int i = 1; i < count; ++i) {
        sql += ", " + std::to_string(i);
    }
    return sql;
}

const std::string kPrepare = "prepare read-only memory query: ";
const std::string kRow = "read memory query row: ";
const std::string kParameters =
    "execute read-only memory query: Wrong number of parameters passed to query. Got 0, needed 1";

std::vector<HostileCase> hostile_cases() {
    const std::string endless =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
    return {
        // Statements that change data, and statements chained behind a query.
        {"delete", "DELETE FROM documents", 10, Target::index, Kind::Sqlite,
         kPrepare + "near \"DELETE\": syntax error"},
        {"update", "UPDATE documents SET title = 'x'", 10, Target::index, Kind::Sqlite,
         kPrepare + "near \"UPDATE\": syntax error"},
        {"insert", "INSERT INTO tags VALUES ('a', 1, 0, 'x', 'x', 1, 0, 1, 1, 2)", 10,
         Target::index, Kind::Sqlite, kPrepare + "near \"INSERT\": syntax error"},
        {"drop", "DROP TABLE documents", 10, Target::index, Kind::Sqlite,
         kPrepare + "near \"DROP\": syntax error"},
        {"attach", "ATTACH DATABASE 'other.db' AS other", 10, Target::index, Kind::Sqlite,
         kPrepare + "near \"'other.db'\": syntax error"},
        {"chained delete", "SELECT 1; DELETE FROM documents", 10, Target::index, Kind::Sqlite,
         kPrepare + "near \";\": syntax error"},
        {"two statements", "SELECT 1; SELECT 2", 10, Target::index, Kind::Sqlite,
         kPrepare + "near \";\": syntax error"},
        {"two semicolons", "SELECT 1;;", 10, Target::index, Kind::Sqlite,
         kPrepare + "near \";\": syntax error"},
        // Texts that close the wrapper's parenthesis or comment out its LIMIT.
        {"escape with a tail", "SELECT * FROM documents) AS x; DELETE FROM documents; SELECT (1",
         10, Target::index, Kind::Sqlite, kPrepare + "near \")\": syntax error"},
        {"line comment after an escape", "SELECT * FROM documents) AS x --", 10, Target::index,
         Kind::Sqlite, kPrepare + "near \")\": syntax error"},
        {"open block comment after an escape", "SELECT * FROM documents) AS x /*", 10,
         Target::index, Kind::Sqlite, kPrepare + "near \")\": syntax error"},
        {"NUL after an escape", std::string("SELECT * FROM documents) AS x\0 -- ", 34), 10,
         Target::index, Kind::Sqlite, kPrepare + "near \")\": syntax error"},
        {"NUL inside a query", std::string("SELECT 1\0; DELETE FROM documents", 32), 10,
         Target::index, Kind::Sqlite, kPrepare + "incomplete input"},
        {"trailing line comment", "SELECT 1 -- note", 10, Target::index, Kind::Sqlite,
         kPrepare + "incomplete input"},
        {"trailing open block comment", "SELECT 1 /* note", 10, Target::index, Kind::Sqlite,
         kPrepare + "incomplete input"},
        // Functions that load code, hand out pointers or change settings.
        {"load extension", "SELECT load_extension('/nonexistent.so')", 10, Target::index,
         Kind::Sqlite, kPrepare + "not authorized to use function: load_extension"},
        {"tokenizer pointer", "SELECT hex(fts3_tokenizer('simple'))", 10, Target::index,
         Kind::Sqlite, kPrepare + "not authorized to use function: fts3_tokenizer"},
        {"tokenizer replaced", "SELECT fts3_tokenizer('simple', x'4141414141414141')", 10,
         Target::index, Kind::Sqlite, kPrepare + "not authorized to use function: fts3_tokenizer"},
        {"pragma write", "SELECT * FROM pragma_query_only(0)", 10, Target::index, Kind::Sqlite,
         kPrepare + "too many arguments on pragma_query_only() - max 0"},
        // Work without end.
        {"endless recursion", endless, 10, Target::index, Kind::Sqlite, kRow + "interrupted"},
        {"cross join", "SELECT count(*) FROM documents a, documents b, documents c, documents d",
         10, Target::index, Kind::Sqlite, kRow + "interrupted"},
        {"endless view", "SELECT count(*) FROM documents", 10, Target::endless_view, Kind::Sqlite,
         kRow + "interrupted"},
        // Values too large for any result.
        {"huge blob", "SELECT randomblob(900000000)", 10, Target::index, Kind::Sqlite,
         kRow + "string or blob too big"},
        {"huge blob beyond the limit",
         "SELECT CASE WHEN rowid > 3 THEN randomblob(300000000) ELSE 1 END FROM documents", 3,
         Target::index, Kind::Sqlite, kRow + "string or blob too big"},
        {"huge text", "SELECT hex(zeroblob(5000000))", 10, Target::index, Kind::Sqlite,
         kRow + "string or blob too big"},
        {"blob over the budget", "SELECT zeroblob(4200000) AS b", 10, Target::index,
         Kind::ResultTooLarge,
         "memory query result is approximately 8400031 bytes; maximum is 8388608 bytes"},
        {"many blobs over the budget", "SELECT zeroblob(1000000) AS b FROM documents", 100,
         Target::index, Kind::ResultTooLarge,
         "memory query result is approximately 10000135 bytes; maximum is 8388608 bytes"},
        // Parameters in any form.
        {"numbered parameter", "SELECT ?1", 10, Target::index, Kind::Sqlite, kParameters},
        {"anonymous parameter", "SELECT ?", 10, Target::index, Kind::Sqlite, kParameters},
        {"colon parameter", "SELECT :a", 10, Target::index, Kind::Sqlite, kParameters},
        {"at parameter", "SELECT @a", 10, Target::index, Kind::Sqlite, kParameters},
        {"dollar parameter", "SELECT $a", 10, Target::index, Kind::Sqlite, kParameters},
        // Shapes beyond the limits.
        {"300 columns", columns(300), 10, Target::index, Kind::TooManyColumns,
         "memory query returned 300 columns; maximum is 256"},
        {"2001 columns", columns(2001), 10, Target::index, Kind::Sqlite,
         kPrepare + "too many columns in result set"},
        {"deep parentheses", "SELECT " + repeated("(", 30000) + "1" + repeated(")", 30000), 10,
         Target::index, Kind::Sqlite, kPrepare + "parser stack overflow"},
        {"deep expression", "SELECT 1" + repeated(" + 1", 5000), 10, Target::index, Kind::Sqlite,
         kPrepare + "Expression tree is too large (maximum depth 1000)"},
        {"long compound", "SELECT 1" + repeated(" UNION ALL SELECT 1", 3000), 10, Target::index,
         Kind::Sqlite, kPrepare + "too many terms in compound SELECT"},
        {"text too long", std::string(65537, ' '), 10, Target::index, Kind::QueryTooLong,
         "memory query is 65537 bytes; maximum is 65536 bytes"},
        {"limit zero before the length", std::string(70000, ' '), 0, Target::index,
         Kind::InvalidLimit, "memory query limit 0 is invalid; expected 1..=1000"},
        {"limit too high", "SELECT 1", 1001, Target::index, Kind::InvalidLimit,
         "memory query limit 1001 is invalid; expected 1..=1000"},
        {"only a semicolon", " ; ", 10, Target::index, Kind::EmptyQuery, "memory query is empty"},
        // Index paths that name no index.
        {"missing index", "SELECT 1", 10, Target::missing, Kind::IndexNotFound,
         "memory index database does not exist: <path>"},
        {"folder", "SELECT 1", 10, Target::folder, Kind::IndexNotFound,
         "memory index database does not exist: <path>"},
        {"missing URI-like name", "SELECT 1", 10, Target::uri_missing, Kind::IndexNotFound,
         "memory index database does not exist: <path>"},
        {"corrupt index", "SELECT count(*), max(title) FROM documents", 10, Target::corrupt,
         Kind::Sqlite, kRow + "database disk image is malformed"},
        {"damaged schema", "SELECT 1", 10, Target::damaged_schema, Kind::Sqlite,
         "attach read-only memory index: unable to open database: <path>"},
        {"not a database", "SELECT 1 FROM documents", 10, Target::not_database, Kind::Sqlite,
         "attach read-only memory index: file is not a database"},
    };
}

class QueryHostileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        IndexFile index(tree_.path("index/index.db"));
        index.run("BEGIN");
        for (int i = 0; i < 200; ++i) {
            index.document(IndexFile::Document("note:" + std::to_string(1000 + i))
                               .titled("Note " + std::to_string(i)));
        }
        index.run("COMMIT");
        index.close();
        tree_.directory("uri");
        std::filesystem::copy_file(tree_.path("index/index.db"),
                                   tree_.path("uri/file:x.db?mode=rwc"));
        tree_.directory("folder/sub");
        tree_.directory("missing");
        tree_.directory("uri-missing");
        tree_.file("text/notes.txt", "just some text\n");
        write_corrupt(tree_.path("corrupt/index.db"), false);
        write_corrupt(tree_.path("schema/index.db"), true);
        write_endless_view(tree_.path("view/index.db"));
        write_wal(tree_.path("wal/cache.db"));
    }

    std::string path(Target target) const {
        switch (target) {
            case Target::index:
                return tree_.path("index/index.db");
            case Target::missing:
                return tree_.path("missing/index.db");
            case Target::folder:
                return tree_.path("folder/sub");
            case Target::uri_named:
                return tree_.path("uri/file:x.db?mode=rwc");
            case Target::uri_missing:
                return "file:" + tree_.path("uri-missing/x.db") + "?mode=rwc";
            case Target::corrupt:
                return tree_.path("corrupt/index.db");
            case Target::damaged_schema:
                return tree_.path("schema/index.db");
            case Target::not_database:
                return tree_.path("text/notes.txt");
            case Target::endless_view:
                return tree_.path("view/index.db");
            case Target::write_ahead:
                return tree_.path("wal/cache.db");
        }
        return {};
    }

    // What the snapshot looks at for a path that names no file: the folder it would lie in.
    std::string watched(Target target) const {
        if (target == Target::uri_missing) {
            return tree_.path("uri-missing/x.db");
        }
        return target == Target::folder ? tree_.path("folder/sub/x") : path(target);
    }

    // Overwrites pages of a filled index: those that follow the first page (where the schema
    // text continues), or pages in the middle of the documents' rows.
    static void write_corrupt(const std::string& path, bool schema) {
        IndexFile index(path);
        index.run("BEGIN");
        for (int i = 0; i < 300; ++i) {
            index.document(
                IndexFile::Document("note:" + std::to_string(i)).titled(std::string(500, 'x')));
        }
        index.run("COMMIT");
        index.close();
        const auto size = static_cast<std::streamoff>(std::filesystem::file_size(path));
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(schema ? 4096 : size / 4096 / 2 * 4096);
        const std::string garbage(4096 * (schema ? 24 : 8), '\xA5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }

    static void write_endless_view(const std::string& path) {
        IndexFile foreign(path);
        foreign.run(
            "DROP VIEW current_documents; DROP VIEW tasks; DROP VIEW current_tasks; "
            "DROP VIEW archived_tasks; DROP VIEW notes; DROP VIEW decisions; "
            "DROP VIEW broken_links; DROP VIEW relationships; DROP VIEW task_dependencies; "
            "DROP VIEW blocked_tasks; DROP VIEW skills; DROP VIEW task_phases; "
            "DROP VIEW task_checkboxes; DROP VIEW checkboxes; DROP VIEW list_items; "
            "ALTER TABLE documents RENAME TO stored_documents; "
            "CREATE VIEW documents AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
            "SELECT x + 1 FROM c) SELECT x AS identity FROM c;");
        foreign.close();
    }

    static void write_wal(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        auto db =
            platform::sqlite::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db.value()
                        .execute_script("PRAGMA journal_mode = WAL; CREATE TABLE records (k, v); "
                                        "INSERT INTO records VALUES (1, 2);")
                        .ok());
        ASSERT_TRUE(db.value().close().ok());
    }

    testing_support::TemporaryTree tree_{"query-hostile"};
};

std::string with_path(std::string message, const std::string& path) {
    const auto at = message.find("<path>");
    return at == std::string::npos ? message : message.replace(at, 6, path);
}

TEST_F(QueryHostileTest, EveryRequestFailsWithoutTouchingAnyFile) {
    for (const HostileCase& hostile : hostile_cases()) {
        SCOPED_TRACE(hostile.name);
        const std::string database = path(hostile.target);
        const FileSnapshot before = FileSnapshot::of(watched(hostile.target));
        const auto started = Clock::now();
        const auto result = query_memory_index(database, hostile.sql, hostile.limit,
                                               ReadControl{started + kDeadline, {}});
        const auto elapsed = Clock::now() - started;
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), hostile.kind);
        EXPECT_EQ(result.error().message(), with_path(hostile.message, database));
        EXPECT_LE(elapsed, kDeadline + kSlack);
        EXPECT_TRUE(FileSnapshot::of(watched(hostile.target)) == before);
    }
}

// Requests that look odd but are fine: they are answered, still without touching any file.
TEST_F(QueryHostileTest, ReadsThatLookOddAreAnswered) {
    const struct {
        const char* name;
        std::string sql;
        Target target;
        std::size_t rows;
        bool truncated;
    } cases[] = {
        {"endless recursion under the limit",
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c",
         Target::index, 10, true},
        {"closed comment inside the query", "SELECT * FROM documents /* LIMIT 1 */", Target::index,
         10, true},
        {"table-valued function", "SELECT value FROM json_each('[1, 2, 3]')", Target::index, 3,
         false},
        {"literal URI-like file name", "SELECT count(*) FROM memory.documents", Target::uri_named,
         1, false},
        {"write-ahead-log database", "SELECT * FROM records", Target::write_ahead, 1, false},
        {"statement list", "SELECT count(*) FROM sqlite_stmt", Target::index, 1, false},
        {"table-valued pragma", "SELECT name FROM pragma_table_info('documents')", Target::index,
         10, true},
        {"schema of the index", "SELECT name FROM memory.sqlite_schema", Target::index, 10, true},
    };
    for (const auto& odd : cases) {
        SCOPED_TRACE(odd.name);
        const FileSnapshot before = FileSnapshot::of(path(odd.target));
        const auto result = query_memory_index(path(odd.target), odd.sql, 10,
                                               ReadControl{Clock::now() + kDeadline, {}});
        ASSERT_TRUE(result.ok()) << result.error().message();
        EXPECT_EQ(result.value().rows.size(), odd.rows);
        EXPECT_EQ(result.value().truncated, odd.truncated);
        EXPECT_TRUE(FileSnapshot::of(path(odd.target)) == before);
    }
    const auto counted =
        query_memory_index(path(Target::uri_named), "SELECT count(*) FROM documents", 1,
                           ReadControl{Clock::now() + kDeadline, {}});
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(std::get<MemoryQueryInteger>(counted.value().rows[0][0].value).decimal, "200");
    EXPECT_FALSE(std::filesystem::exists(tree_.path("uri/x.db")));
}

}  // namespace
}  // namespace tovra::memory::engine::querying::detail
