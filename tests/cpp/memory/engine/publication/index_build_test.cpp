/*
 * Runs build_index on hand-made discovery results and reads the resulting SQLite file back to
 * check rows, keys, counts, diagnostics and errors. A test fills a DiscoveryResult with numbered
 * notes, the build hands them in batches to FakeLoader, which gives each document the same parsed
 * content or none, and the fixture reopens the finished index read-only. Tests that build several
 * times on one path remove the index in between, so each build starts without a file. Several
 * cases run with one and with two processors, because the rows and errors must not depend on how
 * the writing is shared out.
 */
#include "memory/engine/publication/index_build.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/index_fixture.hpp"
#include "memory/engine/parsed_fixture.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using engine::testing::ParsedBuilder;
using engine::testing::rows;
using Rows = std::vector<engine::testing::Row>;

// The number is padded to six digits, so below 240000 the path order is the numeric order, which
// the key checks rely on. For example, 2 gives the identity note:20240101T000002_000000Z-2 and the
// slug n2. The trailing number keeps identities distinct even where the stamp wraps round. Numbers
// must not be negative.
source::DiscoveredDocument note(int number) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "20240101T%06d_000000Z", number % 240000);
    source::DiscoveredDocument document;
    document.identity = std::string("note:") + stamp + "-" + std::to_string(number);
    document.basename = std::string(stamp) + "__NOTE-n" + std::to_string(number) + ".md";
    document.repository_relative_path = ".ai/knowledge/repo/notes/" + document.basename;
    document.filesystem_path = "/repo/" + document.repository_relative_path;
    document.slug = "n" + std::to_string(number);
    document.content_sha256 = std::string(64, '0');
    document.creation_timestamp = stamp;
    document.artifact_kind = source::ArtifactKind::note;
    return document;
}

// A loader of hand-built content: every document parses into a copy of `parsed`, except those
// whose path is in `invalid`, which get a corpus diagnostic of the given kind and no content.
struct FakeLoader {
    // Copied for each valid document, so a row counted once here is counted once per document in
    // the index.
    markdown::ParsedMarkdown parsed;
    std::map<std::string, int> invalid;
    // A pointer, so that the const call operator can still record into the test's own vector. Null
    // records nothing; otherwise the vector must outlive the build.
    std::vector<std::size_t>* batches = nullptr;

    corpus::MemoryCorpus operator()(source::DiscoveryResult discovery) const {
        // The build must keep skill files and discovery diagnostics to itself and pass on
        // documents alone. These are EXPECT checks because a fatal ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(discovery.skill_files.empty());
        EXPECT_TRUE(discovery.diagnostics.empty());
        if (batches != nullptr) {
            batches->push_back(discovery.documents.size());
        }
        corpus::MemoryCorpus corpus;
        for (auto& document : discovery.documents) {
            const auto bad = invalid.find(document.repository_relative_path);
            if (bad == invalid.end()) {
                corpus.documents.push_back({std::move(document), parsed});
                continue;
            }
            const auto kind = static_cast<corpus::CorpusDiagnosticKind>(bad->second);
            // Two diagnostics for one document, so that counts of diagnostics and of invalid
            // documents differ. The path is copied into both before the document is moved away
            // below.
            corpus.corpus_diagnostics.push_back({document.repository_relative_path, "bad", kind});
            corpus.corpus_diagnostics.push_back({document.repository_relative_path, "worse", kind});
            corpus.documents.push_back({std::move(document), std::nullopt});
        }
        return corpus;
    }
};

// The content behind most expected counts: two list items and one tag per document, and two
// section rows, although only one section is added beside the preamble. Changing it changes the
// sums in the tests below.
markdown::ParsedMarkdown small_document() {
    ParsedBuilder builder("# T\n\nIntro #x\n\n## S\n\n- a\n- b\n");
    builder.heading(1, "T", 0, "# T")
        .heading(2, "S", 1, "## S")
        .section(2, "## S", "$")
        .item("- a")
        .item("- b")
        .tag("x")
        .preamble("\n\nIntro #x\n\n", "Intro #x");
    builder.parsed().title = "T";
    return builder.parsed();
}

// The small document with one wiki link per ordinal: ordinal 1 links to note 2, the others to a
// page that does not exist.
markdown::ParsedMarkdown with_wiki_links(const std::vector<std::uint64_t>& ordinals) {
    markdown::ParsedMarkdown parsed = small_document();
    for (const std::uint64_t ordinal : ordinals) {
        markdown::MarkdownLink link;
        link.ordinal = ordinal;
        // The target is a slug, n2, so ordinal 1 resolves only when note 2 is among the documents
        // of the build. Every document gets the same links, so note 2 also links to itself.
        link.target = ordinal == 1 ? note(2).slug : "missing";
        link.raw_source = "[[" + link.target + "]]";
        link.syntax_kind = markdown::LinkSyntaxKind::wikilink;
        parsed.links.push_back(link);
    }
    return parsed;
}

class StreamingTest : public ::testing::Test {
  protected:
    // Builds onto the fixture's own path. With check set, the index is published only if there are
    // no diagnostics. An empty processors value leaves the number to build_index.
    Result<PublicationResult> build(source::DiscoveryResult discovery, bool check,
                                    const FakeLoader& loader,
                                    std::optional<std::size_t> processors = std::nullopt) {
        return build_index(std::move(discovery), path_, check, loader, nullptr, nullptr,
                           processors);
    }

    // The files in the build's folder: the index alone, whatever the outcome.
    std::vector<std::string> files() const {
        // Directory iteration has no fixed order, so this can be compared directly only with lists
        // of at most one name, as the tests do.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tree_.root())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Read-only opening does not create a missing file, so call this only after a build that has
    // left an index.
    platform::sqlite::Connection index() {
        return platform::sqlite::Connection::open(path_, SQLITE_OPEN_READONLY).value();
    }

    // Must stay declared before path_, whose initializer uses it. Each test gets its own fixture
    // object and so its own folder.
    testing_support::TemporaryTree tree_{"streaming"};
    std::string path_ = tree_.path("index.db");
};

TEST_F(StreamingTest, NoDocumentsGiveTheSchemaAlone) {
    source::DiscoveryResult discovery;
    discovery.diagnostics.push_back({".ai/x", "root entry", source::DiscoveryDiagnosticKind{0}});
    const auto built = build(std::move(discovery), false, FakeLoader{small_document(), {}});
    ASSERT_TRUE(built.ok()) << built.error().message();
    // Every other count must keep its default, since the whole summary is compared.
    IndexSummary expected;
    expected.source_diagnostics = 1;
    EXPECT_EQ(built.value().summary, expected);
    // A diagnostic does not hold back the index when the build is not a check.
    EXPECT_TRUE(built.value().published);
    ASSERT_EQ(built.value().diagnostics.size(), 1u);
    EXPECT_EQ(built.value().diagnostics[0].code, "MEM002");
    auto db = index();
    EXPECT_EQ(rows(db, "SELECT * FROM meta"), (Rows{{"3", "1"}}));
    EXPECT_EQ(rows(db, "SELECT count(*) FROM documents"), (Rows{{"0"}}));
}

TEST_F(StreamingTest, BatchesOfAtMost512WithKeysInPathOrder) {
    // The first batches are small and double up to 512.
    const struct {
        int documents;
        std::vector<std::size_t> batches;
    } cases[] = {{1, {1}},
                 {32, {32}},
                 {33, {32, 1}},
                 {480, {32, 64, 128, 256}},
                 {992, {32, 64, 128, 256, 512}},
                 {993, {32, 64, 128, 256, 512, 1}},
                 {1800, {32, 64, 128, 256, 512, 512, 296}}};
    // With one processor the list items and tags go in on the build's connection, with more
    // through the part file: the same rows either way.
    for (const std::size_t processors : {1, 2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.documents);
            SCOPED_TRACE(processors);
            // On the first round there is nothing to remove, which is not an error for this call.
            std::filesystem::remove(path_);
            source::DiscoveryResult discovery;
            for (int i = c.documents - 1; i >= 0; --i) {  // the build sorts them
                discovery.documents.push_back(note(i));
            }
            std::vector<std::size_t> batches;
            FakeLoader loader{small_document(), {}, &batches};
            const auto built = build(std::move(discovery), false, loader, processors);
            ASSERT_TRUE(built.ok()) << built.error().message();
            EXPECT_EQ(batches, c.batches);
            const IndexSummary& summary = built.value().summary;
            const auto n = static_cast<std::uint64_t>(c.documents);
            EXPECT_EQ(summary.documents, n);
            // A batch is loaded while the one before it is written.
            std::uint64_t peak = 0;
            // The peak is the largest sum of two neighbouring batches: 33 documents give 32 + 1 =
            // 33, 480 give 128 + 256 = 384, and 1800 give 512 + 512 = 1024. The last batch has no
            // successor and counts alone.
            for (std::size_t i = 0; i < c.batches.size(); ++i) {
                peak = std::max<std::uint64_t>(
                    peak, c.batches[i] + (i + 1 < c.batches.size() ? c.batches[i + 1] : 0));
            }
            EXPECT_EQ(summary.peak_documents, peak);
            EXPECT_EQ(summary.sections, 2 * n);
            EXPECT_EQ(summary.list_items, 2 * n);
            EXPECT_EQ(summary.tags, n);
            // Two items a document; statements of 100 rows, the rest of 10 and 1.
            std::uint64_t statements = 0;
            // Counted batch by batch, as leftover items are not carried into the next one. A batch
            // of 32 has 64 items: no statement of 100, 6 of 10 and 4 of 1, so 10 statements. A
            // batch of 256 has 512 items: 5, 1 and 2, so 8.
            for (const std::size_t batch : c.batches) {
                const std::size_t items = 2 * batch;
                statements += items / 100 + items % 100 / 10 + items % 10;
            }
            EXPECT_EQ(summary.list_item_statements, statements);
            auto db = index();
            // A document's key must equal the number of documents with a smaller path, so the
            // first has key 0 and there are no gaps. Counting the matches and comparing with the
            // total shows it for each document.
            EXPECT_EQ(rows(db,
                           "SELECT count(*) FROM _document_keys AS k JOIN documents AS d "
                           "ON d.identity = k.identity WHERE k.document_key = "
                           "(SELECT count(*) FROM documents AS e "
                           "WHERE e.repository_relative_path < d.repository_relative_path)"),
                      (Rows{{std::to_string(c.documents)}}));
            EXPECT_EQ(rows(db, "SELECT min(document_key), max(document_key) FROM _document_keys"),
                      (Rows{{"0", std::to_string(c.documents - 1)}}));
            // List items, written beside the other rows and copied in, in the order of their keys.
            EXPECT_EQ(rows(db,
                           "SELECT count(*) FROM _list_items "
                           "WHERE rowid = 2 * document_key + ordinal"),
                      (Rows{{std::to_string(2 * c.documents)}}));
            // Tags, also written beside them, in path order.
            EXPECT_EQ(
                rows(db,
                     "SELECT count(*) FROM tags AS t JOIN _document_keys AS k "
                     "ON k.identity = t.document_identity WHERE t.rowid = k.document_key + 1"),
                (Rows{{std::to_string(c.documents)}}));
            EXPECT_EQ(rows(db, "PRAGMA integrity_check"), (Rows{{"ok"}}));
            // No part file may remain after a build on two processors.
            EXPECT_EQ(files(), (std::vector<std::string>{"index.db"}));
        }
    }
}

// The index and the part file are opened side by side: either failing fails the build with the
// opening's error, and neither leaves a file of its own (a part name already taken keeps what it
// holds). A build on one processor makes no part file.
TEST_F(StreamingTest, AFailedOpeningLeavesNoFileOfItsOwn) {
    // The build consumes its discovery result, so each call needs a fresh one.
    const auto discovery = [] {
        source::DiscoveryResult result;
        result.documents = {note(1), note(2)};
        return result;
    };
    const FakeLoader loader{small_document(), {}};
    // Takes the name of the part file beforehand. The build on one processor succeeds beside it,
    // while the one on two must fail rather than overwrite it.
    std::ofstream(path_ + "-part") << "someone else's";
    const auto alone = build(discovery(), false, loader, 1);
    ASSERT_TRUE(alone.ok()) << alone.error().message();
    std::filesystem::remove(path_);
    const auto taken = build(discovery(), false, loader, 2);
    ASSERT_FALSE(taken.ok());
    EXPECT_NE(taken.error().message().find("open temporary memory index"), std::string::npos)
        << taken.error().message();
    // The old text must still be there: the failed build neither emptied nor deleted a file it had
    // not made.
    std::ifstream kept(path_ + "-part");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
    // Empties the folder, so that the last check speaks for the next build alone.
    std::filesystem::remove(path_ + "-part");
    std::filesystem::remove(path_);

    // Here the folder of the index does not exist, so the index cannot be opened. The final empty
    // listing also shows that the folder was not created along the way.
    const auto unopened = build_index(discovery(), tree_.path("missing/index.db"), false, loader,
                                      nullptr, nullptr, 2);
    ASSERT_FALSE(unopened.ok());
    EXPECT_NE(unopened.error().message().find("open temporary memory index"), std::string::npos)
        << unopened.error().message();
    EXPECT_EQ(files(), (std::vector<std::string>{}));
}

TEST_F(StreamingTest, ChecksRollBackWhenThereAreDiagnostics) {
    const auto discovery = [] {
        source::DiscoveryResult result;
        result.documents = {note(1), note(2)};
        return result;
    };
    const std::string bad = note(2).repository_relative_path;
    // Only note 2 fails to parse. Kind 5 is the one whose remediation text is expected below.
    const FakeLoader invalid{small_document(), {{bad, 5}}};

    const auto checked = build(discovery(), true, invalid);
    // A check that finds diagnostics is still a successful call: the caller learns the outcome
    // from published, and the summary and diagnostics are filled in as usual.
    ASSERT_TRUE(checked.ok()) << checked.error().message();
    EXPECT_FALSE(checked.value().published);
    EXPECT_EQ(checked.value().summary.documents, 2u);
    EXPECT_EQ(checked.value().summary.corpus_diagnostics, 2u);
    ASSERT_EQ(checked.value().diagnostics.size(), 2u);
    EXPECT_EQ(checked.value().diagnostics[0].path, bad);
    EXPECT_EQ(checked.value().diagnostics[0].line, 1u);
    EXPECT_EQ(checked.value().diagnostics[0].remediation,
              "Keep one level-one title and convert later headings to subordinate levels.");

    std::filesystem::remove(path_);
    // The same input without the check is published, diagnostics and all.
    const auto rebuilt = build(discovery(), false, invalid);
    ASSERT_TRUE(rebuilt.ok());
    EXPECT_TRUE(rebuilt.value().published);
    EXPECT_EQ(rebuilt.value().diagnostics.size(), 2u);
    auto db = index();
    // The invalid document keeps its row, with both diagnostics counted and no markdown or title,
    // so it can still be found in the index.
    EXPECT_EQ(rows(db,
                   "SELECT parse_status, diagnostic_count, raw_markdown IS NULL, title "
                   "FROM documents ORDER BY repository_relative_path"),
              (Rows{{"valid", "0", "0", "T"}, {"invalid", "2", "1", "NULL"}}));
    // Both sections belong to note 1; a document without content adds none.
    EXPECT_EQ(rows(db, "SELECT count(*) FROM sections"), (Rows{{"2"}}));

    std::filesystem::remove(path_);
    // The same kind of check without diagnostics does publish, so it is the diagnostics, not the
    // check alone, that hold the index back.
    const auto clean = build(discovery(), true, FakeLoader{small_document(), {}});
    ASSERT_TRUE(clean.ok());
    EXPECT_TRUE(clean.value().published);
    EXPECT_TRUE(clean.value().diagnostics.empty());
}

TEST_F(StreamingTest, TwoDocumentsOfOneIdentityFailTheBuild) {
    source::DiscoveryResult discovery;
    discovery.documents = {note(1), note(2)};
    // The paths still differ, so the clash shows up only when the document rows are inserted.
    discovery.documents[1].identity = discovery.documents[0].identity;
    const auto failed = build(std::move(discovery), false, FakeLoader{small_document(), {}});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(),
              "insert document: UNIQUE constraint failed: documents.identity");
    // A build that fails while inserting leaves the index file in place but no part file.
    EXPECT_EQ(files(), (std::vector<std::string>{"index.db"}));
}

TEST_F(StreamingTest, SkillFilesOfMissingSkillsFailTheBuild) {
    source::DiscoveryResult discovery;
    // There are no documents at all, so the skill named here has no row for the foreign key to
    // find.
    discovery.skill_files.push_back({});
    discovery.skill_files.back().skill_identity = "skill:none";
    discovery.skill_files.back().repository_relative_path = ".ai/knowledge/repo/skills/none/x";
    const auto failed = build(std::move(discovery), false, FakeLoader{small_document(), {}});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), "insert skill file: FOREIGN KEY constraint failed");
}

// The rows of a batch are written on more than one connection at once; a failing batch fails the
// build with the error of the first of its rows to fail in the order documents, sections, list
// items, tags, whichever connection met it.
TEST_F(StreamingTest, AFailingBatchGivesTheErrorOfItsFirstFailingRows) {
    const std::string section_error =
        "insert authored section: UNIQUE constraint failed: sections.document_identity, "
        "sections.ordinal";
    const std::string tag_error =
        "insert tag: UNIQUE constraint failed: tags.document_identity, tags.ordinal";
    // Each case repeats more kinds of row than the one before or an earlier kind, and the expected
    // error is that of the earliest: a repeated section hides a repeated tag, and a repeated
    // identity hides both.
    const struct {
        bool repeated_section;
        bool repeated_tag;
        bool repeated_identity;
        std::string error;
    } cases[] = {
        {false, true, false, tag_error},
        {true, false, false, section_error},
        {true, true, false, section_error},
        {true, true, true, "insert document: UNIQUE constraint failed: documents.identity"},
    };
    for (const std::size_t processors : {1, 2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.error);
            SCOPED_TRACE(processors);
            std::filesystem::remove(path_);
            markdown::ParsedMarkdown parsed = small_document();
            if (c.repeated_section) {
                // The copy keeps its ordinal, and a document may hold an ordinal only once. Since
                // all documents share this content, the first batch already fails. The tag below
                // works the same way.
                parsed.sections.push_back(parsed.sections.back());
            }
            if (c.repeated_tag) {
                parsed.tags.push_back(parsed.tags.back());
            }
            source::DiscoveryResult discovery;
            // A hundred documents make batches of 32, 64 and 4, so the failure comes with batches
            // still to follow.
            for (int i = 1; i <= 100; ++i) {
                discovery.documents.push_back(note(i));
            }
            if (c.repeated_identity) {
                // Notes 2 and 3 fall in the first batch, the same one in which the sections and
                // tags clash, so the errors really compete.
                discovery.documents[1].identity = discovery.documents[2].identity;
            }
            const auto failed =
                build(std::move(discovery), false, FakeLoader{parsed, {}}, processors);
            ASSERT_FALSE(failed.ok());
            EXPECT_EQ(failed.error().message(), c.error);
            EXPECT_EQ(files(), (std::vector<std::string>{"index.db"}));
        }
    }
}

// The link rows go in while the diagnostics are collected: both land, and a failing link row
// fails the build with its own error, whatever the diagnostics.
TEST_F(StreamingTest, LinkRowsAndDiagnosticsOfOneBuild) {
    for (const bool repeated_ordinal : {false, true}) {
        SCOPED_TRACE(repeated_ordinal);
        std::filesystem::remove(path_);
        // The third link either has its own ordinal, 3, or repeats 2, which clashes within its
        // document.
        const markdown::ParsedMarkdown parsed = with_wiki_links({1, 2, repeated_ordinal ? 2u : 3u});
        source::DiscoveryResult discovery;
        for (int i = 1; i <= 600; ++i) {
            discovery.documents.push_back(note(i));
        }
        const auto built = build(std::move(discovery), false, FakeLoader{parsed, {}});
        if (repeated_ordinal) {
            ASSERT_FALSE(built.ok());
            EXPECT_EQ(built.error().message(),
                      "insert link: UNIQUE constraint failed: links.document_identity, "
                      "links.ordinal");
            EXPECT_EQ(files(), (std::vector<std::string>{"index.db"}));
            continue;
        }
        ASSERT_TRUE(built.ok()) << built.error().message();
        EXPECT_EQ(built.value().summary.links, 1800u);
        // Only the links to the missing page give diagnostics, two for each of the 600 documents.
        // The resolved ones give none.
        EXPECT_EQ(built.value().diagnostics.size(), 1200u);
        auto db = index();
        // Counting the resolved identity skips nulls, hence 600 and 0. With three links a document
        // in order, the resolved ones sit at rowids 1, 4 and so on up to 1 + 3 * 599 = 1798, and
        // the unresolved ones run from 2 to 1800.
        EXPECT_EQ(rows(db,
                       "SELECT resolution_status, count(*), count(resolved_document_identity), "
                       "min(rowid), max(rowid) FROM links GROUP BY 1 ORDER BY 1"),
                  (Rows{{"resolved", "600", "600", "1", "1798"},
                        {"unresolved", "1200", "0", "2", "1800"}}));
    }
}

// A build is reproducible to the byte, free space of its pages included: identities out of path
// order make the keys' pages split in their middle, so that rows move between pages.
TEST_F(StreamingTest, TheSameInputGivesTheSameFile) {
    const markdown::ParsedMarkdown parsed = with_wiki_links({1, 2});
    const auto file_of = [&](const std::string& path,
                             std::optional<std::size_t> processors = std::nullopt) {
        source::DiscoveryResult discovery;
        for (int i = 1; i <= 1200; ++i) {
            discovery.documents.push_back(note(i));
            // 1201 is prime and does not divide 7919, so the 1200 identities are distinct, yet
            // scattered: notes 1, 2 and 3 get 713, 225 and 938. The paths stay in numeric order.
            discovery.documents.back().identity = "note:" + std::to_string(i * 7919 % 1201);
        }
        const auto built = build_index(std::move(discovery), path, false, FakeLoader{parsed, {}},
                                       nullptr, nullptr, processors);
        EXPECT_TRUE(built.ok()) << built.error().message();
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string first = file_of(path_);
    const std::string second = file_of(tree_.path("again.db"));
    // Guards the comparison below, which two empty reads would also pass, and makes sure the file
    // spans many pages.
    EXPECT_GT(first.size(), 100'000u);
    // Compared as a plain truth value, so that a mismatch does not print two binary files.
    EXPECT_TRUE(first == second);
    auto db = index();
    EXPECT_EQ(rows(db, "PRAGMA integrity_check"), (Rows{{"ok"}}));
    EXPECT_EQ(rows(db, "SELECT count(*), count(DISTINCT document_identity) FROM links"),
              (Rows{{"2400", "1200"}}));
    // Built on one processor, without the part file, the file differs but no row does.
    const std::string alone_path = tree_.path("alone.db");
    // Only the rows are compared this time, so the returned bytes are not needed.
    file_of(alone_path, 1);
    auto alone = platform::sqlite::Connection::open(alone_path, SQLITE_OPEN_READONLY).value();
    for (const char* table : {"documents", "_document_keys", "sections", "_list_items", "tags",
                              "links", "skill_files", "meta"}) {
        SCOPED_TRACE(table);
        // The rowid is selected as well, so the rows must match in their position and not just in
        // their content.
        const std::string all = std::string("SELECT rowid, * FROM ") + table + " ORDER BY rowid";
        EXPECT_EQ(rows(alone, all), rows(db, all));
    }
}

}  // namespace
}  // namespace tovra::memory::engine::publication::detail
