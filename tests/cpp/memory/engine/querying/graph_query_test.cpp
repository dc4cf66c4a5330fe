/*
 * Checks memory graph queries on small index files: a selector picks the root documents, the walk
 * follows links from them, and limits, archive state and link kinds decide what is kept. The
 * fixture writes one fixed graph; a table of requests goes through walk(), and compact() shortens
 * each result for comparison. Further tests check full rows, refused requests, the order of the
 * checks and the quoting of text in messages. The last test feeds in hand-made files with values
 * of the wrong type or an endless view.
 */
#include "memory/engine/querying/query_memory_graph.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/index_file.hpp"
#include "memory/engine/querying/detail/quoted_literal.hpp"
#include "memory/engine/querying/query_memory_graph.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine {
namespace {

using testing::IndexFile;
using Direction = MemoryGraphDirection;
using Relationship = MemoryGraphRelationship;

// A walk's result in a compact form: nodes as "identity@depth" ("*" after a root), edges as
// "source#ordinal" ("!" after one on a cycle), then the two limit flags.
struct Walk {
    std::string match_kind;
    std::vector<std::string> roots;
    std::vector<std::string> nodes;
    std::vector<std::string> edges;
    bool node_limit = false;
    bool edge_limit = false;

    // Compares every field, so one extra edge or one wrong flag fails the whole walk.
    friend bool operator==(const Walk&, const Walk&) = default;
    // GoogleTest prints a failed comparison through this operator; without it the report would not
    // be readable.
    friend std::ostream& operator<<(std::ostream& out, const Walk& walk) {
        out << walk.match_kind << " roots";
        for (const auto& root : walk.roots)
            out << ' ' << root;
        out << " nodes";
        for (const auto& node : walk.nodes)
            out << ' ' << node;
        out << " edges";
        for (const auto& edge : walk.edges)
            out << ' ' << edge;
        return out << " limits " << walk.node_limit << walk.edge_limit;
    }
};

// Nodes and edges keep the order of the result, so comparing two walks also fixes that order.
Walk compact(const MemoryGraphResult& result) {
    Walk walk{result.match_kind,        result.roots, {}, {}, result.node_limit_reached,
              result.edge_limit_reached};
    for (const auto& node : result.nodes) {
        walk.nodes.push_back(node.identity + "@" + std::to_string(node.depth) +
                             (node.is_root ? "*" : ""));
    }
    for (const auto& edge : result.edges) {
        walk.edges.push_back(edge.source_identity + "#" + std::to_string(edge.ordinal) +
                             (edge.on_cycle ? "!" : ""));
    }
    return walk;
}

// Holds defaults so that a case names only what it changes. Depth 1 expands the roots alone; 200
// nodes and 500 edges are the highest limits the query accepts.
struct Request {
    std::string selector;
    Direction direction = Direction::outbound;
    std::uint64_t depth = 1;
    std::uint64_t max_nodes = 200;
    std::uint64_t max_edges = 500;
    bool include_archived = false;
    std::vector<Relationship> relationships = {};

    // The values are given by position, so their order must match the members of
    // MemoryGraphRequest.
    MemoryGraphRequest engine() const {
        return MemoryGraphRequest{selector,  direction, relationships,   depth,
                                  max_nodes, max_edges, include_archived};
    }
};

Request request(std::string selector) {
    Request r;
    r.selector = std::move(selector);
    return r;
}

class GraphQueryTest : public ::testing::Test {
  protected:
    // Writes the graph that the walk cases rely on: a and b link to each other, b also links to
    // itself, d and e point at a, hub reaches d, e and f, and the archived old lies between a and
    // d. A new link or title here can change the expected lists of several cases.
    void SetUp() override {
        IndexFile index(tree_.path("index.db"));
        // All rows go into one transaction. It must be committed before the file is closed, or
        // SQLite would roll the rows back.
        index.run("BEGIN");
        const struct {
            const char* identity;
            const char* basename;
            std::optional<std::string> title;
            bool archived;
        } documents[] = {
            {"note:a", "a.md", "Alpha", false},
            {"note:b", "b.md", "Shared", false},
            {"note:c", "c.md", "Shared", false},
            {"note:d", "data.md", std::nullopt, false},
            {"note:e", "e.md", "Box x", false},
            {"note:f", "f.md",
             "\xC3\x89"
             "COLE",
             false},
            {"note:hub", "hub.md", "Hub", false},
            {"note:old", "old.md", "Ancient", true},
        };
        for (const auto& d : documents) {
            IndexFile::Document document(d.identity);
            document.named(d.basename);
            // note:d gets no title, and its node is expected to come back without one.
            if (d.title) {
                document.titled(*d.title);
            }
            if (d.archived) {
                document.archived();
            }
            index.document(document);
        }
        index.link("note:a", 1, "[[b]]", "note:b");
        // This link leads to no document: it counts as an edge but can add no node.
        index.link("note:a", 2, "[[missing]]", std::nullopt);
        // The last argument is the kind of the link. Links added without one are reported as link
        // and are matched by Relationship::link.
        index.link("note:a", 3, "[[c]]", "note:c", "related");
        index.link("note:a", 4, "[[old]]", "note:old");
        index.link("note:b", 1, "[[a]]", "note:a");
        index.link("note:b", 2, "[[b]]", "note:b");
        // A link to itself is a cycle of its own, hence the mark in b#2! in the outbound walks
        // that expand b.
        index.link("note:d", 1, "[[a]]", "note:a", "depends-on");
        index.link("note:e", 1, "[[a]]", "note:a");
        // Followed only if archived documents are expanded: from a with depth 2, old is at depth 1
        // and d is added at depth 2.
        index.link("note:old", 1, "[[d]]", "note:d");
        // With max_edges 1 this is the only link of hub that survives, so d is the only node
        // added; e and f stay out.
        index.link("note:hub", 1, "[[d]]", "note:d");
        index.link("note:hub", 2, "[[e]]", "note:e");
        index.link("note:hub", 3, "[[f]]", "note:f");
        index.run("COMMIT");
        index.close();
    }

    Result<MemoryGraphResult> walk(const Request& r) const {
        return querying::query_memory_graph(tree_.path("index.db"), r.engine());
    }

    testing_support::TemporaryTree tree_{"graph-query"};
};

TEST_F(GraphQueryTest, WalksFollowTheRequest) {
    // Takes the request by value, so each case changes its own copy.
    const auto with = [](Request r, auto change) {
        change(r);
        return r;
    };
    // Nodes are expected in identity order, so a root need not come first, as with d@1 before
    // hub@0*. A cycle is marked only when the links that close it were recorded: from a at depth
    // 1, b is not expanded and a#1 has no mark, while at depth 2 b#1 leads back to a and both are
    // marked. With both directions b#1 is already found at depth 1, as an inbound link of a.
    const struct {
        const char* name;
        // The selector a.md is also a part of data.md, yet only note:a becomes a root, because an
        // exact match ends the search for substrings. The selector with a leading space is found
        // in the title "Box x".
        Request request;
        // A case that leaves out the flags expects that no limit was reached. With max_nodes 1 the
        // edges a#1 to a#4 remain, although b, c and old are missing from the nodes.
        Walk walk;
    } cases[] = {
        {"outbound, depth 1: the archived target is listed, unresolved links add no node",
         request("note:a"),
         {"exact",
          {"note:a"},
          {"note:a@0*", "note:b@1", "note:c@1", "note:old@1"},
          {"note:a#1", "note:a#2", "note:a#3", "note:a#4"}}},
        {"outbound, depth 2: the archived document is not expanded",
         with(request("note:a"), [](Request& r) { r.depth = 2; }),
         {"exact",
          {"note:a"},
          {"note:a@0*", "note:b@1", "note:c@1", "note:old@1"},
          {"note:a#1!", "note:a#2", "note:a#3", "note:a#4", "note:b#1!", "note:b#2!"}}},
        {"archived documents expanded on request",
         with(request("note:a"), [](Request& r) { r.depth = 2, r.include_archived = true; }),
         {"exact",
          {"note:a"},
          {"note:a@0*", "note:b@1", "note:c@1", "note:d@2", "note:old@1"},
          {"note:a#1!", "note:a#2", "note:a#3", "note:a#4", "note:b#1!", "note:b#2!",
           "note:old#1"}}},
        {"inbound: the resolved links that point at the root",
         with(request("note:a"), [](Request& r) { r.direction = Direction::inbound; }),
         {"exact",
          {"note:a"},
          {"note:a@0*", "note:b@1", "note:d@1", "note:e@1"},
          {"note:b#1", "note:d#1", "note:e#1"}}},
        {"both directions: a link between two expanded nodes is recorded once",
         with(request("note:a"), [](Request& r) { r.direction = Direction::both; }),
         {"exact",
          {"note:a"},
          {"note:a@0*", "note:b@1", "note:c@1", "note:d@1", "note:e@1", "note:old@1"},
          {"note:a#1!", "note:a#2", "note:a#3", "note:a#4", "note:b#1!", "note:d#1", "note:e#1"}}},
        {"links without a kind only",
         with(request("note:a"), [](Request& r) { r.relationships = {Relationship::link}; }),
         {"exact",
          {"note:a"},
          {"note:a@0*", "note:b@1", "note:old@1"},
          {"note:a#1", "note:a#2", "note:a#4"}}},
        {"one kind, named twice",
         with(request("note:a"),
              [](Request& r) {
                  // A kind named twice must not bring in its link twice: a#3 is expected once.
                  r.relationships = {Relationship::related, Relationship::related};
              }),
         {"exact", {"note:a"}, {"note:a@0*", "note:c@1"}, {"note:a#3"}}},
        {"the edge limit keeps the lowest ordinal and its target only",
         with(request("note:hub"), [](Request& r) { r.max_edges = 1; }),
         {"exact", {"note:hub"}, {"note:d@1", "note:hub@0*"}, {"note:hub#1"}, false, true}},
        {"the node limit still records edges",
         with(request("note:a"), [](Request& r) { r.max_nodes = 1; }),
         {"exact",
          {"note:a"},
          {"note:a@0*"},
          {"note:a#1", "note:a#2", "note:a#3", "note:a#4"},
          true,
          false}},
        {"more substring matches than nodes: the first roots in identity order",
         with(request("NOTE"), [](Request& r) { r.max_nodes = 3; }),
         {"substring",
          {"note:a", "note:b", "note:c"},
          {"note:a@0*", "note:b@0*", "note:c@0*"},
          {"note:a#1!", "note:a#2", "note:a#3", "note:a#4", "note:b#1!", "note:b#2!"},
          true,
          false}},
        {"an exact basename wins over substrings",
         request("a.md"),
         {"exact",
          {"note:a"},
          {"note:a@0*", "note:b@1", "note:c@1", "note:old@1"},
          {"note:a#1", "note:a#2", "note:a#3", "note:a#4"}}},
        {"a selector is not trimmed",
         request(" x"),
         {"substring", {"note:e"}, {"note:a@1", "note:e@0*"}, {"note:e#1"}}},
        {"exact matching is case-sensitive, substring matching is not",
         request("NOTE:C"),
         {"substring", {"note:c"}, {"note:c@0*"}, {}}},
        {"lower-casing covers all of Unicode",
         request("\xC3\xA9"
                 "cole"),
         {"substring", {"note:f"}, {"note:f@0*"}, {}}},
        {"an archived root on request",
         with(request("Ancient"), [](Request& r) { r.include_archived = true; }),
         {"exact", {"note:old"}, {"note:d@1", "note:old@0*"}, {"note:old#1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = walk(c.request);
        ASSERT_TRUE(result.ok()) << result.error().message();
        EXPECT_EQ(compact(result.value()), c.walk);
    }
}

TEST_F(GraphQueryTest, NodesAndEdgesCarryTheirRows) {
    const auto result = walk(request("note:a"));
    ASSERT_TRUE(result.ok());
    // Index 1 is b, as only a sorts before it. SetUp gave b neither a path nor a slug; the
    // expected ones are what IndexFile fills in.
    const MemoryGraphNode& b = result.value().nodes[1];
    EXPECT_EQ(b, (MemoryGraphNode{"note:b", "note", "active", ".ai/note:b.md", "b.md", "note:b",
                                  "Shared", 1, false}));
    // d links to a alone, so the walk has two nodes, and the root d sorts after a.
    const auto untitled = walk(request("data.md"));
    ASSERT_TRUE(untitled.ok());
    ASSERT_EQ(untitled.value().nodes.size(), 2u);
    EXPECT_EQ(untitled.value().nodes[1].identity, "note:d");
    EXPECT_EQ(untitled.value().nodes[1].title, std::nullopt);
    const std::vector<MemoryGraphEdge>& edges = result.value().edges;
    // The link was added without a kind, yet the edge says link. An unresolved target keeps its
    // raw text and has no document identity.
    EXPECT_EQ(edges[1], (MemoryGraphEdge{"note:a", 2, "link", "[[missing]]", "unresolved",
                                         std::nullopt, false}));
    EXPECT_EQ(edges[2].relationship, "related");
    EXPECT_EQ(edges[2].resolved_document_identity, "note:c");
}

TEST_F(GraphQueryTest, RequestsThatCannotBeAnsweredFail) {
    const std::string prefix = "memory graph query failed: ";
    const auto with = [](Request r, auto change) {
        change(r);
        return r;
    };
    // The bounds themselves are allowed, and one more is refused: 6, 201 and 501. The last case
    // breaks two rules, with max edges 0 and depth 9, and the message names the depth, so that is
    // checked first.
    const struct {
        // Shared is the title of both b and c. An exact match has to be unique, whereas a
        // substring match may yield several roots.
        Request request;
        // The selector is quoted with characters that would not show spelled out, such as the zero
        // byte and U+200B, while a plain accented letter stays. A selector made of blanks counts
        // as empty, even when one of them is the em space U+2003.
        std::string message;
    } cases[] = {
        {request("Shared"),
         "document selector \"Shared\" exactly matches multiple documents: note:b, note:c"},
        {request("Ancient"),
         "no memory documents match \"Ancient\"; matching documents are archived, use "
         "--include-archived"},
        {request("zzz"), "no memory documents match \"zzz\""},
        {request("q\"\\\t\n\r" + std::string(1, '\0') + "\xC3\xA9\xCC\x81\xE2\x80\x8B z"),
         "no memory documents match \"q\\\"\\\\\\t\\n\\r\\0\xC3\xA9\\u{301}\\u{200b} z\""},
        {request(" \t\xE2\x80\x83"), "document or pattern must not be empty"},
        {with(request("x"), [](Request& r) { r.depth = 0; }), "depth 0 is invalid; expected 1..=5"},
        {with(request("x"), [](Request& r) { r.depth = 6; }), "depth 6 is invalid; expected 1..=5"},
        {with(request("x"), [](Request& r) { r.max_nodes = 201; }),
         "max nodes 201 is invalid; expected 1..=200"},
        {with(request("x"), [](Request& r) { r.max_edges = 501; }),
         "max edges 501 is invalid; expected 1..=500"},
        {with(request("x"), [](Request& r) { r.max_edges = 0, r.depth = 9; }),
         "depth 9 is invalid; expected 1..=5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = walk(c.request);
        ASSERT_FALSE(result.ok());
        // These refusals share one kind, so only the text tells them apart.
        EXPECT_EQ(result.error().kind(), MemoryIndexErrorKind::GraphQuery);
        EXPECT_EQ(result.error().message(), prefix + c.message);
    }
}

TEST_F(GraphQueryTest, TheRequestIsCheckedBeforeTheFile) {
    const std::string missing = tree_.path("missing.db");
    // The file is absent as well, but the error is about the selector, so nothing of the file is
    // needed to refuse a blank one.
    const auto blank = querying::query_memory_graph(missing, request(" ").engine());
    ASSERT_FALSE(blank.ok());
    EXPECT_EQ(blank.error().kind(), MemoryIndexErrorKind::GraphQuery);
    // The second path is the folder itself; it gets the same answer as a file that is not there.
    for (const std::string& path : {missing, tree_.path()}) {
        const auto absent = querying::query_memory_graph(path, request("x").engine());
        ASSERT_FALSE(absent.ok());
        EXPECT_EQ(absent.error().message(), "memory index database does not exist: " + path);
    }
}

TEST_F(GraphQueryTest, AnEmptyIndexMatchesNothing) {
    // The file is an index without documents. The lookup runs and finds no root, which is an error
    // and not an empty graph.
    IndexFile(tree_.path("empty.db")).close();
    const auto result = querying::query_memory_graph(tree_.path("empty.db"), request("a").engine());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(),
              "memory graph query failed: no memory documents match \"a\"");
}

TEST_F(GraphQueryTest, AFileWithoutLinksFailsAtTheLinksStatement) {
    IndexFile broken(tree_.path("broken.db"));
    // One matching document is needed here: without a root the query would end with "no memory
    // documents match" before it came to the links.
    broken.document(IndexFile::Document("note:a"));
    broken.run(
        "DROP VIEW relationships; DROP VIEW task_dependencies; DROP VIEW blocked_tasks; "
        "DROP VIEW broken_links; DROP TABLE links;");
    broken.close();
    const auto result =
        querying::query_memory_graph(tree_.path("broken.db"), request("a").engine());
    ASSERT_FALSE(result.ok());
    // The message names the failed step and then gives SQLite's own reason. The prefix used for
    // refused requests is absent.
    EXPECT_EQ(result.error().message(), "prepare memory graph links: no such table: links");
}

TEST(QuotedLiteral, EscapesWhatWouldNotShow) {
    using querying::detail::quoted_literal;
    const std::pair<std::string, std::string> cases[] = {
        {"", "\"\""},
        {"plain text", "\"plain text\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\t\r\n", "\"\\t\\r\\n\""},
        {std::string(1, '\0'), "\"\\0\""},
        {"\x01\x7F", "\"\\u{1}\\u{7f}\""},
        {"\xC2\xA0\xE2\x80\xA8", "\"\\u{a0}\\u{2028}\""},  // no-break space, line separator
        {"e\xCC\x81", "\"e\\u{301}\""},                    // a combining accent
        {"\xF0\x9F\x98\x80\xE4\xB8\xAD", "\"\xF0\x9F\x98\x80\xE4\xB8\xAD\""},
        {"\xEE\x80\x80", "\"\\u{e000}\""},  // private use
        {"\xFF", "\"\xEF\xBF\xBD\""},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(quoted_literal(text), quoted);
    }
}

}  // namespace
}  // namespace tovra::memory::engine

namespace tovra::memory::engine {
namespace {

// Files that were not written by the build: rows of the wrong shape are decoding failures, and
// endless views end at the deadline.
TEST(GraphQueryForeignFiles, RowsOfTheWrongShapeFailToDecode) {
    testing_support::TemporaryTree tree("graph-foreign");
    // The columns have no declared type, so SQLite keeps each value as it is given. In a column
    // declared TEXT the identity 1 would be stored as '1', and the integer case would no longer
    // fail.
    const std::string documents =
        "CREATE TABLE documents (identity, artifact_kind, archive_state, "
        "repository_relative_path, basename, slug, title); ";
    // Untyped for the same reason: an INTEGER column would turn the ordinal '1' into the number 1.
    const std::string links =
        "CREATE TABLE links (document_identity, ordinal, target, resolution_status, "
        "resolved_document_identity, relationship_kind); ";
    // A well-formed document that the selector a finds, so that the query gets as far as reading
    // the bad link.
    const std::string note =
        "INSERT INTO documents VALUES ('a', 'note', 'active', 'a', 'a', 'a', "
        "NULL); ";
    const struct {
        const char* name;
        // The endless view counts up from 1 without an end condition and yields d1, d2, d3 and so
        // on, so the query can end only through its deadline.
        std::string sql;
        std::string message;
    } cases[] = {
        {"integer identity",
         documents + links +
             "INSERT INTO documents VALUES (1, 'note', 'active', 'a', 'a', 'a', 'x');",
         "decode memory graph document: column identity holds Integer where Text is expected"},
        {"missing kind",
         documents + links +
             "INSERT INTO documents VALUES ('a', NULL, 'active', 'a', 'a', 'a', 'x');",
         "decode memory graph document: column artifact_kind holds Null where Text is expected"},
        {"negative ordinal",
         documents + links + note +
             "INSERT INTO links VALUES ('a', -1, 'x', 'unresolved', NULL, NULL);",
         "decode memory graph link: column ordinal holds Integer where a non-negative Integer is "
         "expected"},
        {"text ordinal",
         documents + links + note +
             "INSERT INTO links VALUES ('a', '1', 'x', 'unresolved', NULL, NULL);",
         "decode memory graph link: column ordinal holds Text where a non-negative Integer is "
         "expected"},
        {"endless documents",
         links + "CREATE VIEW documents AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                 "FROM c) SELECT 'd' || x AS identity, 'note' AS artifact_kind, 'active' AS "
                 "archive_state, 'p' AS repository_relative_path, 'b' AS basename, 's' AS slug, "
                 "NULL AS title FROM c;",
         "query memory graph documents: interrupted"},
    };
    // Each case gets a file of its own, since its tables would clash with those of the case
    // before.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tree.path("foreign" + std::to_string(number++) + ".db");
        {
            // The connection lives in this block only and is gone before the query opens the file.
            auto db = platform::sqlite::Connection::open(
                path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            ASSERT_TRUE(db.ok());
            ASSERT_TRUE(db.value().execute_script(c.sql).ok());
        }
        // Taken before the query, so that the deadline and the time measured below count from the
        // same moment.
        const auto started = reading::Clock::now();
        const auto result = querying::query_memory_graph(
            path, request("a").engine(),
            reading::ReadControl{started + std::chrono::milliseconds(500), {}});
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message(), c.message);
        // The deadline lies 500 ms after the start. Two seconds leave room for a slow machine and
        // still show that the endless query was stopped.
        EXPECT_LT(reading::Clock::now() - started, std::chrono::seconds(2));
    }
}

}  // namespace
}  // namespace tovra::memory::engine
