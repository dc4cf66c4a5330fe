/*
 * Tests how a list of discovered documents becomes a corpus: which are parsed, which diagnostics
 * the others get, and in what order results come out. Files are written into a MemoryTree,
 * discovered and loaded, either in one go through load_corpus or in two steps, so that a test can
 * alter the files or the DiscoveryResult in between. Loading reads a document again, compares its
 * digest with the one recorded at discovery, and then applies the UTF-8 and title checks. A
 * document that fails stays in the corpus without parsed content, next to its diagnostics. Tests
 * index straight into the results because the corpus is sorted by path bytes.
 */
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "memory/corpus/memory_documents.hpp"
#include "platform/digest/sha256.hpp"

namespace tovra::memory::corpus {

// GoogleTest finds this overload by argument-dependent lookup, which does not look into the
// unnamed namespace below; moved there, failed comparisons would fall back to the default
// printing. The kind is cast to int because a scoped enum has no stream output of its own.
void PrintTo(const CorpusDiagnostic& diagnostic, std::ostream* out) {
    *out << "{" << diagnostic.path << ", " << diagnostic.message << ", "
         << static_cast<int>(diagnostic.kind) << "}";
}

namespace {

namespace fs = std::filesystem;
using Kind = CorpusDiagnosticKind;
using source::DiscoveredDocument;
using source::DiscoveryResult;
using source::MemoryTree;
using namespace tovra::memory::testing;

// Keeps corpus order and repeats, so a comparison with a literal list checks number and order as
// well as the kinds.
std::vector<Kind> kinds_of(const MemoryCorpus& corpus) {
    std::vector<Kind> kinds;
    for (const CorpusDiagnostic& diagnostic : corpus.corpus_diagnostics) {
        kinds.push_back(diagnostic.kind);
    }
    return kinds;
}

// Takes the path from the discovery record rather than from parsed content, so documents that
// failed to load are listed too.
std::vector<std::string> paths_of(const MemoryCorpus& corpus) {
    std::vector<std::string> paths;
    for (const CorpusDocument& document : corpus.documents) {
        paths.push_back(document.document.repository_relative_path);
    }
    return paths;
}

TEST(CorpusLoading, NothingDiscoveredLoadsNothing) {
    const MemoryTree tree;
    const MemoryCorpus corpus = load_corpus(tree);
    EXPECT_TRUE(corpus.documents.empty());
    EXPECT_TRUE(corpus.skill_files.empty());
    EXPECT_TRUE(corpus.discovery_diagnostics.empty());
    EXPECT_TRUE(corpus.corpus_diagnostics.empty());
}

TEST(CorpusLoading, GoodDocumentsOfEveryKindAreParsedAndKeepTheirRecords) {
    const MemoryTree tree;
    tree.file(task_path("in-progress", 1, "alpha"), "# Alpha\n\n## Goals\n\n- [[beta]]\n");
    tree.file(note_path(2, "beta"), "# Beta\n");
    tree.file(decision_path(3, "gamma"), "# Gamma\n");
    tree.file(skill_path("delta"), "# Delta\n");
    tree.file(".ai/knowledge/repo/skills/delta/run.sh", "echo\n");

    // This separate discovery is the reference: the loop below compares it with the corpus index
    // by index, which also requires both to list documents in the same order.
    const DiscoveryResult discovery = tree.discover();
    const MemoryCorpus corpus = load_corpus(tree);
    // Five files give four documents, since run.sh is listed as a skill file. The check is an
    // ASSERT because the indexing and back() below need the entries to exist.
    ASSERT_EQ(corpus.documents.size(), 4u);
    EXPECT_TRUE(corpus.corpus_diagnostics.empty());
    for (std::size_t i = 0; i < corpus.documents.size(); ++i) {
        const CorpusDocument& document = corpus.documents[i];
        EXPECT_EQ(document.document.identity, discovery.documents[i].identity);
        EXPECT_EQ(document.document.content_sha256, discovery.documents[i].content_sha256);
        ASSERT_TRUE(document.parsed.has_value()) << document.document.repository_relative_path;
    }
    // The task is written first but comes out last, because ".ai/tasks" sorts after
    // ".ai/knowledge".
    const CorpusDocument& task = corpus.documents.back();
    EXPECT_EQ(task.document.identity, task_identity(1));
    EXPECT_EQ(task.parsed->title, "Alpha");
    // The title counts as a heading too: Alpha and Goals make two.
    EXPECT_EQ(task.parsed->headings.size(), 2u);
    ASSERT_EQ(task.parsed->links.size(), 1u);
    EXPECT_EQ(task.parsed->links[0].target, "beta");
    ASSERT_EQ(corpus.skill_files.size(), 1u);
    EXPECT_EQ(corpus.skill_files[0].bundle_relative_path, "run.sh");
}

// Each folder is opened once for the documents it holds; every document is read from its own.
TEST(CorpusLoading, DocumentsOfManyFoldersAreEachReadFromTheirOwn) {
    const MemoryTree tree;
    std::vector<std::string> paths;
    // n runs on across the folders, giving items 0 to 8 and then 9 for the note, so no two
    // documents share a title and content read from the wrong folder shows up.
    int n = 0;
    for (const std::string lifecycle : {"in-progress", "completed", "not-started"}) {
        for (int i = 0; i < 3; ++i, ++n) {
            paths.push_back(task_path(lifecycle, n, "item-" + std::to_string(n)));
            tree.file(paths.back(), "# Item " + std::to_string(n) + "\n");
        }
    }
    paths.push_back(note_path(n, "note"));
    tree.file(paths.back(), "# Note\n");
    const MemoryCorpus corpus = load_corpus(tree);
    EXPECT_TRUE(corpus.corpus_diagnostics.empty());
    ASSERT_EQ(corpus.documents.size(), paths.size());
    // The corpus is sorted while paths is in creation order, so the expected title is worked out
    // from each document's own path, not from its index.
    for (const CorpusDocument& document : corpus.documents) {
        ASSERT_TRUE(document.parsed.has_value()) << document.document.repository_relative_path;
        const auto& path = document.document.repository_relative_path;
        // Takes the single character after the last dash: a path with "item-4" expects "Item 4".
        // This holds only while item numbers have one digit; item 10 would wrongly expect "Item
        // 1".
        const std::string expected =
            path.ends_with("note.md") ? "Note" : "Item " + path.substr(path.rfind('-') + 1, 1);
        EXPECT_EQ(document.parsed->title, expected) << path;
    }
}

// The title rules, each tested on its own; a document with any problem loses its parsed content.
TEST(CorpusLoading, TitleRules) {
    struct Case {
        std::string content;
        std::vector<Kind> kinds;
    };
    // Kinds are listed in the order they are reported. An empty H1 gives missing_title yet still
    // counts as an H1: "#" followed by "# Two" is both missing_title and several_titles, but not
    // first_heading_not_title. Text without headings breaks only the title rule, as there is no
    // first heading to judge.
    const std::vector<Case> cases = {
        {"# Title\n\nBody with ## no heading.\n", {}},
        {"# Title\n\n## Part\n\n### Deeper\n", {}},
        {"Setext title\n============\n", {}},
        {"", {Kind::missing_title}},
        {"Only text, no heading.\n", {Kind::missing_title}},
        {"#\n\nText.\n", {Kind::missing_title}},
        {"## Part\n\n# Title\n", {Kind::first_heading_not_title}},
        {"## Part\n", {Kind::missing_title, Kind::first_heading_not_title}},
        {"# One\n\n# Two\n", {Kind::several_titles}},
        {"#\n\n# Two\n", {Kind::missing_title, Kind::several_titles}},
        {"### Deep\n\n#\n\n# Two\n",
         {Kind::missing_title, Kind::first_heading_not_title, Kind::several_titles}},
        {"```\n# Not a heading\n```\n", {Kind::missing_title}},
    };
    const MemoryTree tree;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        tree.file(note_path(static_cast<int>(i), "n"), cases[i].content);
    }
    const MemoryCorpus corpus = load_corpus(tree);
    ASSERT_EQ(corpus.documents.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string path = note_path(static_cast<int>(i), "n");
        std::vector<Kind> kinds;
        // Diagnostics for all cases share one flat list, so each case picks out its own by path.
        for (const CorpusDiagnostic& diagnostic : corpus.corpus_diagnostics) {
            if (diagnostic.path == path) {
                kinds.push_back(diagnostic.kind);
            }
        }
        EXPECT_EQ(kinds, cases[i].kinds) << cases[i].content;
        // Indexing by i relies on note_path giving names that sort in numeric order, 10 after 9
        // included, as the twelve cases reach index 11.
        EXPECT_EQ(corpus.documents[i].parsed.has_value(), cases[i].kinds.empty())
            << cases[i].content;
    }
}

TEST(CorpusLoading, DiagnosticsCarryThePathAndTheFixedMessage) {
    const MemoryTree tree;
    tree.file(skill_path("helper"), "## Usage\n");
    const MemoryCorpus corpus = load_corpus(tree);
    const std::string path = skill_path("helper");
    // One "## Usage" heading breaks two rules at once, and the comparison fixes the message texts
    // and their order as well as the kinds.
    const std::vector<CorpusDiagnostic> expected = {
        {path, "document must have one non-empty H1 title", Kind::missing_title},
        {path, "first authored heading must be H1", Kind::first_heading_not_title},
    };
    EXPECT_EQ(corpus.corpus_diagnostics, expected);
    ASSERT_EQ(corpus.documents.size(), 1u);
    EXPECT_FALSE(corpus.documents[0].parsed.has_value());
}

// What happens to a document between discovery and loading: the digest alone decides whether it
// changed, and nothing but the regular file at the discovered place is ever read.
TEST(CorpusLoading, DocumentsThatChangeAfterDiscovery) {
    const MemoryTree tree;
    const std::string title = "# Title\n";
    const std::vector<std::string> paths = {
        note_path(1, "deleted"),
        note_path(2, "edited"),
        note_path(3, "rewritten"),
        note_path(4, "not-utf8"),
        note_path(5, "fifo"),
        note_path(6, "linked"),
        task_path("completed", 7, "moved-folder"),
    };
    for (const std::string& path : paths) {
        // The bad bytes are written before discovery, so the digest still matches at loading and
        // the UTF-8 check is what rejects the document. 0xff and 0xfe never occur in valid UTF-8.
        tree.file(path, path == note_path(4, "not-utf8") ? "# Title \xff\xfe\n" : title);
    }
    tree.file("elsewhere/copy.md", title);
    DiscoveryResult discovery = tree.discover();
    // Also shows that elsewhere/copy.md was not discovered; it serves only as a link target.
    ASSERT_EQ(discovery.documents.size(), paths.size());

    fs::remove(tree.at(paths[0]));
    tree.file(paths[1], "# Another valid title\n");
    // Writes the same bytes again, so the digest is unchanged and this is the one document that
    // still parses.
    tree.file(paths[2], title);
    fs::remove(tree.at(paths[4]));
    // A plain blocking open of a FIFO for reading waits until a writer appears, so a loader that
    // opened it that way would hang here instead of reporting unreadable.
    tree.fifo(paths[4]);
    fs::remove(tree.at(paths[5]));
    // The target holds the same bytes as the original, so the digest would match if the link were
    // followed; the expected unreadable shows that it is not.
    tree.link(paths[5], tree.at("elsewhere/copy.md"));
    // Here the document stays a regular file with the same content and only its parent folder
    // becomes a link, so links on the way to a file must be refused too.
    fs::rename(tree.at(".ai/tasks/completed"), tree.at("completed-copy"));
    tree.link(".ai/tasks/completed", tree.at("completed-copy"));

    const MemoryCorpus corpus = corpus::load_discovered_memory_corpus(std::move(discovery));
    const std::vector<CorpusDiagnostic> expected = {
        {paths[0], "document could not be read after discovery", Kind::unreadable},
        {paths[1], "document content changed after discovery", Kind::changed},
        {paths[3], "document content is not valid UTF-8", Kind::not_utf8},
        {paths[4], "document could not be read after discovery", Kind::unreadable},
        {paths[5], "document could not be read after discovery", Kind::unreadable},
        {paths[6], "document could not be read after discovery", Kind::unreadable},
    };
    EXPECT_EQ(corpus.corpus_diagnostics, expected);
    ASSERT_EQ(corpus.documents.size(), paths.size());
    for (const CorpusDocument& document : corpus.documents) {
        EXPECT_EQ(document.parsed.has_value(),
                  document.document.repository_relative_path == paths[2])
            << document.document.repository_relative_path;
    }
}

// A record whose file-system path is not the root joined with its repository path (made by a
// caller, not by discovery) is read at its file-system path, still never through a link.
TEST(CorpusLoading, RecordsMadeByHandAreReadAtTheirPath) {
    const MemoryTree tree;
    tree.file("plain.md", "# Plain\n");
    tree.link("alias.md", tree.at("plain.md"));
    DiscoveryResult discovery;
    // The loop variable is a std::string, not auto, because "memory/" + name would not compile
    // with two C strings.
    for (const std::string name : {"plain.md", "alias.md"}) {
        DiscoveredDocument document;
        document.filesystem_path = tree.at(name).string();
        document.repository_relative_path = "memory/" + name;
        // Both records carry the digest of plain.md, so alias.md can fail only for being a link,
        // not for changed content.
        document.content_sha256 = platform::digest::sha256_hex("# Plain\n");
        discovery.documents.push_back(std::move(document));
    }
    const MemoryCorpus corpus = corpus::load_discovered_memory_corpus(std::move(discovery));
    EXPECT_EQ(kinds_of(corpus), std::vector<Kind>{Kind::unreadable});
    EXPECT_EQ(paths_of(corpus), (std::vector<std::string>{"memory/alias.md", "memory/plain.md"}));
    EXPECT_TRUE(corpus.documents[1].parsed.has_value());
}

// Whatever order the records come in, the corpus lists them by the bytes of their paths (upper
// case before lower case, a prefix first), and diagnostics by path, then kind.
TEST(CorpusLoading, OrdersEverythingByPathBytes) {
    DiscoveryResult discovery;
    for (const std::string path : {"b.md", "a.md", "B.md", "\xc3\xa9.md", "a.md.x", "A.md"}) {
        DiscoveredDocument document;
        // Nothing exists at these paths, so each document yields one diagnostic and the
        // diagnostics can be checked against the same expected order as the documents.
        document.filesystem_path = "/nonexistent/" + path;
        document.repository_relative_path = path;
        discovery.documents.push_back(std::move(document));
        source::DiscoveredSkillFile file;
        file.repository_relative_path = path;
        discovery.skill_files.push_back(std::move(file));
    }
    using DiscoveryKind = source::DiscoveryDiagnosticKind;
    // The entry for "a" must come out first, then root_markdown_file ahead of the two invalid_slug
    // entries for "b". Those two tie on path and kind and come out in the order they went in.
    discovery.diagnostics = {
        {"b", "second", DiscoveryKind::invalid_slug},
        {"b", "first", DiscoveryKind::root_markdown_file},
        {"a", "x", DiscoveryKind::case_collision},
        {"b", "third", DiscoveryKind::invalid_slug},
    };

    const MemoryCorpus corpus = corpus::load_discovered_memory_corpus(std::move(discovery));
    // "a.md" precedes "a.md.x" as its prefix. The last name starts with byte 0xc3, which follows
    // all ASCII only when bytes compare as unsigned; as signed values it would come first.
    const std::vector<std::string> expected = {"A.md",   "B.md", "a.md",
                                               "a.md.x", "b.md", "\xc3\xa9.md"};
    EXPECT_EQ(paths_of(corpus), expected);
    std::vector<std::string> diagnostic_paths;
    for (const CorpusDiagnostic& diagnostic : corpus.corpus_diagnostics) {
        diagnostic_paths.push_back(diagnostic.path);
    }
    EXPECT_EQ(diagnostic_paths, expected);
    std::vector<std::string> skill_paths;
    for (const auto& file : corpus.skill_files) {
        skill_paths.push_back(file.repository_relative_path);
    }
    EXPECT_EQ(skill_paths, expected);
    std::vector<std::string> messages;
    for (const auto& diagnostic : corpus.discovery_diagnostics) {
        messages.push_back(diagnostic.message);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"x", "first", "second", "third"}));
}

}  // namespace
}  // namespace tovra::memory::corpus
