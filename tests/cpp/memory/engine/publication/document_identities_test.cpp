#include "memory/engine/publication/detail/document_identities.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/index_fixture.hpp"
#include "memory/engine/parsed_fixture.hpp"
#include "memory/engine/publication/detail/link_rows.hpp"
#include "memory/engine/publication/detail/section_rows.hpp"
#include "memory/engine/publication/detail/skill_file_rows.hpp"
#include "memory/engine/publication/detail/tag_rows.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using engine::testing::ParsedBuilder;
using engine::testing::rows;
using engine::testing::run;
using engine::testing::schema_database;
using Connection = platform::sqlite::Connection;
// A row writer on a connection, with the set of written documents or without one.
using Writer = std::function<Result<std::uint64_t>(Connection&, const DocumentIdentities*)>;

void insert_document(Connection& db, const std::string& identity) {
    run(db, "INSERT INTO documents VALUES ('" + identity + "', 'task', NULL, NULL, 'active', '" +
                identity +
                "', 'f', 'b', 's', NULL, 'h', 1, 0, NULL, 'tracked', 'valid', 0, NULL, "
                "NULL, NULL)");
}

// What a writer answered: its row count, or its error message; then every row it left in the
// four tables that refer to documents.
std::string outcome_of(Connection& db, const Result<std::uint64_t>& written) {
    std::string text = written.ok() ? std::to_string(written.value()) : written.error().message();
    for (const char* table : {"sections", "tags", "links", "skill_files"}) {
        for (const auto& row : rows(db, std::string("SELECT * FROM ") + table)) {
            text += "\n";
            text += table;
            for (const auto& value : row) {
                text += "|" + value;
            }
        }
    }
    return text;
}

// Runs the writer twice over the same documents: once on a connection that enforces the
// foreign keys, once on one that does not, with the set of the documents written. Both must
// answer alike, and a failure must leave no rows where the enforcing one left none (the
// build abandons a failed file either way, so only the answers are compared then).
void expect_checked_as_enforced(const std::vector<std::string>& documents, const Writer& write) {
    auto enforced = schema_database(true);
    auto unenforced = schema_database(false);
    DocumentIdentities written;
    for (const auto& identity : documents) {
        insert_document(enforced, identity);
        insert_document(unenforced, identity);
        written.add(identity);
    }
    const auto expected = write(enforced, nullptr);
    const auto actual = write(unenforced, &written);
    ASSERT_EQ(actual.ok(), expected.ok());
    if (expected.ok()) {
        EXPECT_EQ(outcome_of(unenforced, actual), outcome_of(enforced, expected));
    } else {
        EXPECT_EQ(actual.error().message(), expected.error().message());
    }
}

ParsedBuilder tagged_document(bool preamble) {
    ParsedBuilder builder("Intro #a\n\n# T\n\nbody #b\n");
    builder.heading(1, "T", 0, "# T").section(1, "# T", "$").tag("a").tag("b");
    if (preamble) {
        builder.preamble("Intro #a\n\n", "Intro #a");
    }
    return builder;
}

corpus::CorpusDocument linking_document(const std::string& identity, int links) {
    ParsedBuilder builder("[[x]] [[y]] [[z]]\n");
    for (int i = 0; i < links; ++i) {
        markdown::MarkdownLink link;
        link.raw_source = "[[x]]";
        link.range = builder.range("[[x]]");
        link.target = "x";
        link.ordinal = static_cast<std::uint64_t>(i + 1);
        builder.parsed().links.push_back(link);
    }
    corpus::CorpusDocument document;
    document.document.identity = identity;
    document.parsed = builder.parsed();
    return document;
}

TEST(DocumentIdentities, SectionAndTagRowsFailAsEnforcedKeysWould) {
    ParsedBuilder with_preamble = tagged_document(true);
    ParsedBuilder without_preamble = tagged_document(false);
    const struct {
        const char* name;
        std::vector<std::string> documents;
        std::vector<BatchDocument> batch;
    } cases[] = {
        {"every document written",
         {"task:a", "task:b"},
         {{"task:a", 0, &with_preamble.parsed()}, {"task:b", 1, &without_preamble.parsed()}}},
        {"a preamble of no document",
         {"task:a"},
         {{"task:a", 0, &with_preamble.parsed()}, {"task:b", 1, &with_preamble.parsed()}}},
        {"an authored section of no document",
         {"task:a"},
         {{"task:a", 0, &with_preamble.parsed()}, {"task:b", 1, &without_preamble.parsed()}}},
        {"an identity differing in case", {"task:a"}, {{"TASK:A", 0, &with_preamble.parsed()}}},
        {"the same key twice before a missing document",
         {"task:a"},
         {{"task:a", 0, &with_preamble.parsed()},
          {"task:a", 0, &with_preamble.parsed()},
          {"task:b", 1, &with_preamble.parsed()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_checked_as_enforced(c.documents, [&](Connection& db, const DocumentIdentities* w) {
            return insert_sections(db, c.batch, w);
        });
        expect_checked_as_enforced(c.documents, [&](Connection& db, const DocumentIdentities* w) {
            return insert_tags(db, c.batch, w);
        });
    }
}

// Link rows refer to their document and to the resolved one; the keys of a multi-row statement
// are checked after it ran, so a broken key loses to any other failure of the same statement
// and to a link the graph does not know, found while the statement was still being filled.
TEST(DocumentIdentities, LinkRowsFailAsEnforcedKeysWould) {
    const corpus::CorpusDocument unknown = linking_document("task:none", 0);
    const corpus::CorpusDocument known = linking_document("task:a", 0);
    const auto resolved = [](const corpus::CorpusDocument* target) {
        return graph::LinkOutcome{graph::ResolutionStatus::resolved, target, std::nullopt};
    };
    const graph::LinkOutcome none{graph::ResolutionStatus::unresolved, nullptr, std::nullopt};
    const struct {
        const char* name;
        std::vector<corpus::CorpusDocument> documents;
        std::vector<graph::LinkOutcome> outcomes;
    } cases[] = {
        {"resolved and unresolved, all written",
         {linking_document("task:a", 2), linking_document("task:b", 1)},
         {resolved(&known), none, resolved(&known)}},
        {"a link of no document", {linking_document("task:c", 1)}, {none}},
        {"a link resolved to no document",
         {linking_document("task:a", 2)},
         {none, resolved(&unknown)}},
        {"a broken key, then the same key twice in one statement",
         {linking_document("task:a", 1), linking_document("task:a", 1)},
         {resolved(&unknown), none}},
        {"a broken key, then a link the graph does not know",
         {linking_document("task:a", 2)},
         {resolved(&unknown)}},
        {"a broken key in the second statement",
         {linking_document("task:a", 1), linking_document("task:b", 1)},
         std::vector<graph::LinkOutcome>(1, none)},
        {"links to documents of the same list, one never written",
         {linking_document("task:a", 2), linking_document("task:b", 0),
          linking_document("task:c", 0)},
         {none, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<corpus::CorpusDocument> documents = c.documents;
        std::vector<graph::LinkOutcome> outcomes = c.outcomes;
        if (std::string_view(c.name) == "a broken key in the second statement") {
            // Enough links in the first document to fill one statement, then the second
            // document's link, resolved to a document never written.
            documents[0] = linking_document("task:a", static_cast<int>(kLinksPerStatement));
            outcomes.assign(kLinksPerStatement, none);
            outcomes.push_back(resolved(&unknown));
        }
        if (std::string_view(c.name) == "links to documents of the same list, one never written") {
            outcomes = {resolved(&documents[1]), resolved(&documents[2])};
        }
        expect_checked_as_enforced(
            {"task:a", "task:b"}, [&](Connection& db, const DocumentIdentities* w) {
                return insert_links(db, documents, graph::PackedLinks::of(documents), outcomes, w);
            });
    }
}

TEST(DocumentIdentities, SkillFileRowsFailAsEnforcedKeysWould) {
    const auto file = [](std::string skill, std::string path) {
        source::DiscoveredSkillFile f;
        f.skill_identity = std::move(skill);
        f.repository_relative_path = std::move(path);
        return f;
    };
    const struct {
        const char* name;
        std::vector<source::DiscoveredSkillFile> files;
    } cases[] = {
        {"every skill written", {file("task:a", "a/x"), file("task:a", "a/y")}},
        {"a file of no skill", {file("task:a", "a/x"), file("skill:none", "n/x")}},
        {"the same path twice before a file of no skill",
         {file("task:a", "a/x"), file("task:a", "a/x"), file("skill:none", "n/x")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_checked_as_enforced({"task:a"}, [&](Connection& db, const DocumentIdentities* w) {
            return insert_skill_files(db, c.files, w);
        });
    }
}

}  // namespace
}  // namespace tovra::memory::engine::publication::detail
