/*
 * Checks the wording of memory index errors, and how a failed cleanup is added to the error that
 * came before it. Each case builds an error through its factory function and compares the whole
 * message, with system texts supplied by os_text.
 */
#include <cerrno>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "memory/engine/errors.hpp"

namespace tovra::memory::engine {
namespace {

// Asks the platform for the text of an errno value, since the wording differs between C libraries
// and can't be written into the expected strings.
std::string os_text(int code) {
    return std::error_code(code, std::generic_category()).message();
}

TEST(MemoryIndexError, MessagesOfEveryKind) {
    using E = MemoryIndexError;
    // Byte counts print over the full unsigned range, up to 18446744073709551615. Bytes that are
    // not UTF-8, here FF and FE in a path, each become U+FFFD. The number given beside an SQLite
    // text stays out of the message.
    const std::pair<E, std::string> cases[] = {
        {E::database_path_without_file_name("/"), "database path has no file name: /"},
        {E::index_not_found("db/x.db"), "memory index database does not exist: db/x.db"},
        {E::empty_query(), "memory query is empty"},
        {E::query_too_long(70000, 65536), "memory query is 70000 bytes; maximum is 65536 bytes"},
        {E::invalid_limit(0, 1, 1000), "memory query limit 0 is invalid; expected 1..=1000"},
        {E::too_many_columns(300, 256), "memory query returned 300 columns; maximum is 256"},
        {E::result_too_large(8388700, 8388608),
         "memory query result is approximately 8388700 bytes; maximum is 8388608 bytes"},
        {E::graph_query("unsupported direction: Outbound"),
         "memory graph query failed: unsupported direction: Outbound"},
        {E::missing_graph_link("task:20240101T000000_000000Z", 3),
         "resolved graph has no link 3 for document task:20240101T000000_000000Z"},
        {E::archive("nothing to archive"), "memory archive failed: nothing to archive"},
        {E::io("create database directory", "a/b", ENOENT),
         "create database directory a/b: " + os_text(ENOENT)},
        {E::sqlite("insert document", {19, "UNIQUE constraint failed: documents.identity"}),
         "insert document: UNIQUE constraint failed: documents.identity"},
        {E::io("publish memory index", "bad\xFF\xFEname", EACCES),
         "publish memory index bad\xEF\xBF\xBD\xEF\xBF\xBDname: " + os_text(EACCES)},
        {E::query_too_long(18446744073709551615ull, 0),
         "memory query is 18446744073709551615 bytes; maximum is 0 bytes"},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.message(), message);
    }
}

TEST(MemoryIndexError, CleanupFailuresNestAfterTheFirstError) {
    auto first = MemoryIndexError::sqlite("create memory schema", {1, "table meta already exists"});
    // Each call wraps the error so far as its cause and appends one more failed removal, so the
    // message keeps the order of events and the first error stays in front.
    auto once = MemoryIndexError::cleanup_failed(first, "db/.tmpAbc123", EACCES);
    auto twice = MemoryIndexError::cleanup_failed(once, "db/.tmpAbc123-wal", EPERM);
    EXPECT_EQ(once.kind(), MemoryIndexErrorKind::CleanupFailed);
    EXPECT_EQ(once.cause()->message(), first.message());
    EXPECT_EQ(twice.message(),
              "create memory schema: table meta already exists; also failed to remove temporary "
              "file db/.tmpAbc123: " +
                  os_text(EACCES) +
                  "; also failed to remove temporary file db/.tmpAbc123-wal: " + os_text(EPERM));
    // The error is a value: copies and moves keep the whole chain.
    const MemoryIndexError copy = twice;
    EXPECT_EQ(copy.message(), twice.message());
    // The number and the operation can still be read from the first error after it was wrapped.
    EXPECT_EQ(first.sqlite_code(), 1);
    EXPECT_EQ(first.operation(), "create memory schema");
}

}  // namespace
}  // namespace tovra::memory::engine
