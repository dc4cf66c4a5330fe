#include "memory/engine/publication/detail/link_part.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/corpus/memory_documents.hpp"
#include "memory/corpus/memory_generator.hpp"
#include "memory/engine/index_fixture.hpp"
#include "memory/engine/parsed_fixture.hpp"
#include "memory/engine/publication/detail/database.hpp"
#include "memory/engine/publication/detail/link_rows.hpp"
#include "memory/graph/resolve_memory_graph.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using engine::testing::ParsedBuilder;
using engine::testing::rows;
using Connection = platform::sqlite::Connection;
using Rows = std::vector<engine::testing::Row>;

// What a writer answered: its row count or its error message, then, when it wrote, every link
// row with its row id and the type of each value, and the file's integrity.
struct Answer {
    std::string told;
    Rows links;
    std::uint64_t corrected = 0;
};

Rows link_rows(Connection& db) {
    std::string columns = "rowid";
    for (const auto& row : rows(db, "SELECT name FROM pragma_table_info('links')")) {
        columns += ", " + row[0] + ", typeof(" + row[0] + ")";
    }
    Rows found = rows(db, "SELECT " + columns + " FROM links ORDER BY rowid");
    for (auto& row : rows(db, "PRAGMA integrity_check")) {
        found.push_back(row);
    }
    return found;
}

std::string told(const Result<std::uint64_t>& written) {
    return written.ok() ? std::to_string(written.value()) : written.error().message();
}

// The links of `documents` written by `insert_links` into a build's file once the outcomes are
// known, and by a link part in batches of `batches` documents (the rest in one more) with the
// names of `named` documents.
struct Writers {
    testing_support::TemporaryTree tree{"link-part"};

    Answer after_the_graph(std::span<const corpus::CorpusDocument> documents,
                           std::span<const graph::LinkOutcome> outcomes,
                           const DocumentIdentities* written) {
        auto db = open_index(tree.path("after.db"));
        EXPECT_TRUE(db.ok());
        const auto answer = insert_links(db.value(), documents, graph::PackedLinks::of(documents),
                                         outcomes, written);
        Answer result{told(answer), answer.ok() ? link_rows(db.value()) : Rows{}};
        abandon_index(db.value());
        return result;
    }

    Answer beside_the_batches(std::span<const corpus::CorpusDocument> documents,
                              std::span<const graph::LinkOutcome> outcomes,
                              const DocumentIdentities* written,
                              const std::vector<source::DiscoveredDocument>& named,
                              const std::vector<std::size_t>& batches) {
        const std::string path = tree.path("beside.db");
        auto db = open_index(path);
        EXPECT_TRUE(db.ok());
        auto part = LinkPart::create(path, named);
        EXPECT_TRUE(part.ok()) << part.error().message();
        const graph::PackedLinks links = graph::PackedLinks::of(documents);
        std::size_t first = 0;
        for (std::size_t b = 0; first < documents.size(); ++b) {
            const std::size_t size =
                b < batches.size() ? batches[b] : documents.size() - first;
            std::vector<DocumentLinks> batch;
            for (std::size_t i = first; i < std::min(first + size, documents.size()); ++i) {
                batch.push_back({documents[i].document.identity, links.document(i)});
            }
            part.value().write(first, std::move(batch));
            first += size;
        }
        auto answer = part.value().settle(documents, links, outcomes, written);
        if (answer.ok()) {
            if (auto copied = part.value().copy_into(db.value()); !copied.ok()) {
                answer = failure(std::move(copied).error());
            }
        }
        Answer result{told(answer), answer.ok() ? link_rows(db.value()) : Rows{},
                      answer.ok() ? part.value().corrected_rows() : 0};
        abandon_index(db.value());
        return result;
    }
};

std::vector<source::DiscoveredDocument> discovered(
    std::span<const corpus::CorpusDocument> documents) {
    std::vector<source::DiscoveredDocument> named;
    for (const corpus::CorpusDocument& document : documents) {
        named.push_back(document.document);
    }
    return named;
}

// Rows written beside the batches with the outcomes names and the documents handed over give,
// then set right, are the rows written after the graph. When the documents load as named, only
// links whose heading decided can need setting right, and none when all come in one batch;
// every row when the documents load in another order.
TEST(LinkPart, RowsOfAMemoryAreTheRowsWrittenAfterTheGraph) {
    const source::MemoryTree tree;
    memory::testing::write_memory(tree.root(),
                                  memory::testing::generate_memory({90, 40, 30, 16, 3}, 11));
    const corpus::MemoryCorpus corpus = memory::testing::load_corpus(tree);
    const graph::PackedLinks links = graph::PackedLinks::of(corpus.documents);
    const graph::LinkTable table = graph::resolve_link_table(corpus, links);
    ASSERT_GT(table.outcomes.size(), 1000u);
    DocumentIdentities written;
    for (const corpus::CorpusDocument& document : corpus.documents) {
        written.add(document.document.identity);
    }
    std::uint64_t decided_by_headings = 0;
    for (std::size_t d = 0, next = 0; d < corpus.documents.size(); ++d) {
        graph::PackedLinks::Cursor cursor = links.links_of(d);
        for (graph::LinkView link; cursor.next(link); ++next) {
            const graph::LinkOutcome& outcome = table.outcomes[next];
            decided_by_headings += link.heading_fragment && outcome.document != nullptr &&
                                   (outcome.section ||
                                    outcome.status != graph::ResolutionStatus::resolved);
        }
    }
    ASSERT_GT(decided_by_headings, 0u);
    std::vector<source::DiscoveredDocument> reversed = discovered(corpus.documents);
    std::reverse(reversed.begin(), reversed.end());
    const struct {
        const char* name;
        std::vector<source::DiscoveredDocument> named;
        std::vector<std::size_t> batches;
        std::uint64_t corrected;
    } cases[] = {
        {"named in load order, batches of growing size", discovered(corpus.documents),
         {1, 2, 32, 64}, decided_by_headings},
        {"one batch", discovered(corpus.documents), {}, 0},
        {"named in another order", reversed, {7}, table.outcomes.size()},
    };
    Writers writers;
    const Answer expected = writers.after_the_graph(corpus.documents, table.outcomes, &written);
    ASSERT_EQ(expected.told, std::to_string(table.outcomes.size()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer actual = writers.beside_the_batches(corpus.documents, table.outcomes,
                                                         &written, c.named, c.batches);
        EXPECT_EQ(actual.told, expected.told);
        EXPECT_EQ(actual.links, expected.links);
        // How many fragments a batch's own and the earlier batches' headings decide depends on
        // how far the part's thread lags behind the handing over.
        EXPECT_LE(actual.corrected, c.corrected);
        if (c.corrected == 0 || c.corrected == table.outcomes.size()) {
            EXPECT_EQ(actual.corrected, c.corrected);
        }
    }
}

corpus::CorpusDocument linking_document(const std::string& identity,
                                        const std::vector<std::uint64_t>& ordinals) {
    ParsedBuilder builder("[[x]]\n");
    for (const std::uint64_t ordinal : ordinals) {
        markdown::MarkdownLink link;
        link.raw_source = "[[x]]";
        link.range = builder.range("[[x]]");
        link.target = "x";
        link.ordinal = ordinal;
        builder.parsed().links.push_back(link);
    }
    corpus::CorpusDocument document;
    document.document.identity = identity;
    document.parsed = builder.parsed();
    return document;
}

std::vector<std::uint64_t> ordinals(std::uint64_t count) {
    std::vector<std::uint64_t> all;
    for (std::uint64_t i = 1; i <= count; ++i) {
        all.push_back(i);
    }
    return all;
}

// Failures come out as they do when the rows are written after the graph, whichever statement
// meets them: the first in statement order wins, and within one statement a link the graph
// does not know, then a failure of the statement itself, then a broken key.
TEST(LinkPart, FailuresAreThoseOfRowsWrittenAfterTheGraph) {
    const corpus::CorpusDocument unknown = linking_document("task:none", {});
    const graph::LinkOutcome none{graph::ResolutionStatus::unresolved, nullptr, std::nullopt};
    const graph::LinkOutcome broken{graph::ResolutionStatus::resolved, &unknown, std::nullopt};
    const std::size_t full = kLinksPerStatement;
    // Outcomes of `count` links, none resolved, but `at` which refers to no written document.
    const auto with_broken_key = [&](std::size_t count, std::size_t at) {
        std::vector<graph::LinkOutcome> outcomes(count, none);
        outcomes.at(at) = broken;
        return outcomes;
    };
    std::vector<std::uint64_t> repeated_in_first = ordinals(full + 1);
    repeated_in_first[full - 1] = 1;
    std::vector<std::uint64_t> repeated_late = ordinals(2 * full + 15);
    repeated_late.back() = 1;  // in the last of the short statements at the end
    const struct {
        const char* name;
        std::vector<corpus::CorpusDocument> documents;
        std::vector<graph::LinkOutcome> outcomes;
    } cases[] = {
        {"a link of a document never written",
         {linking_document("task:a", {1}), linking_document("task:c", {1})},
         {none, none}},
        {"a broken key, then the same key twice in one statement",
         {linking_document("task:a", {1, 1})},
         {broken, none}},
        {"a broken key and the same key twice in one full statement",
         {linking_document("task:a", repeated_in_first)},
         with_broken_key(full + 1, 5)},
        {"the same key twice, then a broken key in a later statement",
         {linking_document("task:a", {1, 1}), linking_document("task:b", ordinals(full + 5))},
         with_broken_key(full + 7, full + 3)},
        {"a broken key, then the same key twice in a later statement",
         {linking_document("task:b", ordinals(full)), linking_document("task:a", {1, 1})},
         with_broken_key(full + 2, 3)},
        {"a broken key among the short statements at the end",
         {linking_document("task:a", ordinals(full + 15))},
         with_broken_key(full + 15, full + 12)},
        {"the same key twice at the end", {linking_document("task:a", repeated_late)},
         std::vector<graph::LinkOutcome>(2 * full + 15, none)},
        {"a broken key, then a link the graph does not know in the same statement",
         {linking_document("task:a", {1, 2})},
         {broken}},
        {"a broken key, then a link the graph does not know in a later statement",
         {linking_document("task:a", ordinals(full + 2))},
         with_broken_key(full + 1, 0)},
        {"a link the graph does not know, then the same key twice",
         {linking_document("task:a", ordinals(3)), linking_document("task:b", {1, 1})},
         {none, none}},
    };
    DocumentIdentities written;
    written.add("task:a");
    written.add("task:b");
    Writers writers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer expected = writers.after_the_graph(c.documents, c.outcomes, &written);
        ASSERT_NE(expected.told.find_first_not_of("0123456789"), std::string::npos);
        const Answer actual = writers.beside_the_batches(c.documents, c.outcomes, &written,
                                                         discovered(c.documents), {1});
        EXPECT_EQ(actual.told, expected.told);
    }
}

}  // namespace
}  // namespace tovra::memory::engine::publication::detail
