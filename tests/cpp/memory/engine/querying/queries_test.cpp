#include "memory/engine/querying/query_memory_index.hpp"

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/index_file.hpp"
#include "memory/engine/querying/detail/query_values.hpp"
#include "memory/engine/querying/query_memory_index.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine::querying::detail {
namespace {

using engine::testing::IndexFile;

MemoryQueryValue text(std::string value) {
    return MemoryQueryValue{std::move(value)};
}
MemoryQueryValue integer(std::string decimal) {
    return MemoryQueryValue{MemoryQueryInteger{std::move(decimal)}};
}
MemoryQueryValue real(double value) {
    return MemoryQueryValue{value};
}
MemoryQueryValue null() {
    return MemoryQueryValue{MemoryQueryNull{}};
}
MemoryQueryValue blob(std::string hex) {
    return MemoryQueryValue{MemoryQueryMap{{"$type", text("blob")}, {"hex", text(std::move(hex))}}};
}

class QueriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        IndexFile index(tree_.path("index.db"));
        for (const char* identity : {"note:a", "note:b", "note:c"}) {
            index.document(IndexFile::Document(identity).titled(std::string("Title ") + identity));
        }
        index.close();
    }

    Result<MemoryQueryResult> query(std::string_view sql, std::uint64_t limit = 10) const {
        return querying::query_memory_index(tree_.path("index.db"), sql, limit);
    }

    testing_support::TemporaryTree tree_{"queries"};
};

TEST_F(QueriesTest, ValuesKeepTheirExactForm) {
    const auto result = query(
        "SELECT 9223372036854775807 AS big, -9223372036854775808 AS small, x'00ff' AS bytes, "
        "x'' AS empty, 1.5 AS half, 'caf\xC3\xA9' AS word, CAST(x'ff61' AS TEXT) AS broken, "
        "NULL AS none_");
    ASSERT_TRUE(result.ok()) << result.error().message();
    const MemoryQueryResult& answer = result.value();
    EXPECT_EQ(answer.columns, (std::vector<std::string>{"big", "small", "bytes", "empty", "half",
                                                        "word", "broken", "none_"}));
    EXPECT_EQ(answer.types, (std::vector<std::string_view>{"Integer", "Integer", "Blob", "Blob",
                                                           "Real", "Text", "Text", "Null"}));
    ASSERT_EQ(answer.rows.size(), 1u);
    EXPECT_EQ(answer.rows[0], (std::vector<MemoryQueryValue>{
                                  integer("9223372036854775807"), integer("-9223372036854775808"),
                                  blob("00ff"), blob(""), real(1.5), text("caf\xC3\xA9"),
                                  text("\xEF\xBF\xBD"
                                       "a"),
                                  null()}));
    EXPECT_FALSE(answer.truncated);
}

TEST_F(QueriesTest, TheLimitKeepsAtMostLimitRows) {
    const struct {
        std::uint64_t limit;
        std::size_t rows;
        bool truncated;
    } cases[] = {{2, 2, true}, {3, 3, false}, {4, 3, false}, {1, 1, true}, {1000, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        const auto result = query("SELECT identity FROM documents ORDER BY identity", c.limit);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.value().rows.size(), c.rows);
        EXPECT_EQ(result.value().truncated, c.truncated);
        EXPECT_EQ(result.value().rows[0][0], text("note:a"));
    }
}

TEST_F(QueriesTest, ColumnTypesComeFromTheFirstValueThatIsNotNull) {
    // The third row lies beyond the limit and still decides the type of the second column.
    const auto result = query(
        "SELECT CASE WHEN identity = 'note:b' THEN 'x' END AS late, "
        "CASE WHEN identity = 'note:c' THEN 1 END AS beyond, NULL AS never "
        "FROM documents ORDER BY identity",
        2);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().types, (std::vector<std::string_view>{"Text", "Integer", "Null"}));
    EXPECT_EQ(result.value().rows.size(), 2u);
    const auto empty = query("SELECT identity, title FROM documents WHERE 0");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value().columns, (std::vector<std::string>{"identity", "title"}));
    EXPECT_EQ(empty.value().types, (std::vector<std::string_view>{"Null", "Null"}));
    EXPECT_TRUE(empty.value().rows.empty());
}

TEST_F(QueriesTest, TheTextIsTrimmedOfWhiteSpaceAndOneSemicolon) {
    const struct {
        std::string sql;
        bool accepted;
    } cases[] = {
        {"SELECT 1;", true},
        {"\n\t SELECT 1 ;\xE2\x80\x83", true},  // an em space at the end
        {"SELECT 1;;", false},
        {"SELECT 1; ;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto result = query(c.sql);
        EXPECT_EQ(result.ok(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(result.error().operation(), "prepare read-only memory query");
        }
    }
    for (const char* empty : {"", " ", ";", " ; ", "\xE2\x80\x83;\n"}) {
        const auto result = query(empty);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), MemoryIndexErrorKind::EmptyQuery);
    }
}

TEST_F(QueriesTest, TheTextLengthCountsBeforeTrimming) {
    std::string longest = "SELECT 1" + std::string(65536 - 8, ' ');
    ASSERT_EQ(longest.size(), 65536u);
    EXPECT_TRUE(query(longest).ok());
    const auto refused = query(longest + " ");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "memory query is 65537 bytes; maximum is 65536 bytes");
}

TEST_F(QueriesTest, TablesAreReachedWithOrWithoutTheSchemaName) {
    const auto plain = query("SELECT identity, title FROM documents ORDER BY 1");
    const auto named = query("SELECT identity, title FROM memory.documents ORDER BY 1");
    ASSERT_TRUE(plain.ok());
    ASSERT_TRUE(named.ok());
    EXPECT_EQ(plain.value().rows, named.value().rows);
    EXPECT_EQ(plain.value().rows.size(), 3u);
}

TEST_F(QueriesTest, TheSizeBudgetCountsNamesTypesAndValues) {
    // 8388608 bytes at most: a text of n bytes counts n + 2, the column "t" and its type 5.
    const auto fits = query("SELECT zeroblob(0) || printf('%.*c', 8388601, 'x') AS t");
    ASSERT_TRUE(fits.ok()) << fits.error().message();
    const auto over = query("SELECT printf('%.*c', 8388602, 'x') AS t");
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().message(),
              "memory query result is approximately 8388609 bytes; maximum is 8388608 bytes");
}

TEST(QueryValues, EstimatesFollowTheTextForm) {
    using detail::approximate_bytes;
    const struct {
        MemoryQueryValue value;
        std::uint64_t bytes;
    } cases[] = {
        {null(), 4},
        {MemoryQueryValue{true}, 5},
        {integer("-42"), 5},
        {text("caf\xC3\xA9"), 7},
        {real(1.0), 1},
        {real(1.5), 3},
        {real(-0.25), 5},
        {real(1e-7), 9},
        {real(1e300), 301},
        {real(std::numeric_limits<double>::infinity()), 3},
        {real(-std::numeric_limits<double>::infinity()), 4},
        {blob(""), 26},
        {blob("00ff"), 30},
        {MemoryQueryValue{MemoryQueryList{}}, 2},
        {MemoryQueryValue{MemoryQueryList{null(), integer("7")}}, 2 + 2 + 4 + 3},
        {MemoryQueryValue{MemoryQueryMap{}}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(approximate_bytes(c.value), c.bytes);
    }
}

}  // namespace
}  // namespace tovra::memory::engine::querying::detail
