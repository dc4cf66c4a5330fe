// Corpora made by hand, with names discovery never produces, for the rules that only such names
// can show.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "graph_printing.hpp"
#include "memory/graph/resolve_memory_graph.hpp"
#include "memory/markdown/parse.hpp"

namespace tovra::memory::graph {
namespace {

using corpus::CorpusDocument;
using corpus::MemoryCorpus;
using Status = ResolutionStatus;

CorpusDocument document(const std::string& identity, const std::string& path,
                        const std::string& slug, const std::string& content = "# Title\n") {
    CorpusDocument made;
    made.document.identity = identity;
    made.document.repository_relative_path = path;
    made.document.basename = path.substr(path.rfind('/') + 1);
    made.document.slug = slug;
    made.document.artifact_kind = source::ArtifactKind::note;
    made.parsed = markdown::parse(content);
    return made;
}

// The outcomes of the links of the last document of the corpus.
std::vector<std::pair<Status, std::optional<std::string>>> outcomes(MemoryCorpus corpus) {
    const MemoryGraph graph = resolve_memory_graph(corpus);
    std::vector<std::pair<Status, std::optional<std::string>>> found;
    for (const ResolvedLink& link : graph.links) {
        if (link.source_identity == corpus.documents.back().document.identity) {
            found.emplace_back(link.status, link.resolved_identity);
        }
    }
    return found;
}

TEST(UnusualNames, AnIdentityWinsOverTheSameTextAsASlug) {
    MemoryCorpus corpus;
    corpus.documents.push_back(document("note:a", "a/a.md", "task:t"));
    corpus.documents.push_back(document("task:t", "b/t.md", "t"));
    corpus.documents.push_back(document("note:l", "c/l.md", "l", "# L\n\n[[task:t]] [x](a.md)\n"));
    const std::vector<std::pair<Status, std::optional<std::string>>> expected = {
        {Status::resolved, "task:t"}, {Status::resolved, "note:a"}};
    EXPECT_EQ(outcomes(std::move(corpus)), expected);
}

// A target refused as a relative path (it begins with "/" or climbs above the root) is not
// tried as a file name or a slug, even when one matches it.
TEST(UnusualNames, RefusedPathsStopTheSearch) {
    MemoryCorpus corpus;
    corpus.documents.push_back(document("note:slash", "s/slashy.md", "/x"));
    corpus.documents.push_back(document("note:up", "up", ".."));
    corpus.documents.push_back(document("note:deep", "d/e/f.md", "../../x"));
    corpus.documents.push_back(document("note:l", "top.md", "l",
                                        "# L\n\n[a](/x) [b](..) [c](../../x) [d](./up) [e](up)\n"));
    const std::vector<std::pair<Status, std::optional<std::string>>> expected = {
        {Status::unresolved, std::nullopt}, {Status::unresolved, std::nullopt},
        {Status::unresolved, std::nullopt}, {Status::resolved, "note:up"},
        {Status::resolved, "note:up"},
    };
    EXPECT_EQ(outcomes(std::move(corpus)), expected);
}

// A relative path names a document by its path even when its file name, as given, is not the
// last component of that path.
TEST(UnusualNames, RelativePathsReadThePathNotTheFileName) {
    MemoryCorpus corpus;
    corpus.documents.push_back(document("note:r", "m/real.md", "r"));
    corpus.documents.back().document.basename = "other.md";
    corpus.documents.push_back(
        document("note:l", "m/l.md", "l", "# L\n\n[a](real.md) [b](other.md) [c](gone.md)\n"));
    const std::vector<std::pair<Status, std::optional<std::string>>> expected = {
        {Status::resolved, "note:r"},
        {Status::resolved, "note:r"},
        {Status::unresolved, std::nullopt},
    };
    EXPECT_EQ(outcomes(std::move(corpus)), expected);
}

TEST(UnusualNames, RelativePathsSkipEmptyAndDotSegments) {
    MemoryCorpus corpus;
    corpus.documents.push_back(document("note:b", "m/in/b.md", "b"));
    corpus.documents.push_back(document("note:c", "m/c.md", "c"));
    corpus.documents.push_back(document(
        "note:l", "m/out/l.md", "l", "# L\n\n[a](..//./in/b.md) [b](./../c.md) [c](../../c.md)\n"));
    const std::vector<std::pair<Status, std::optional<std::string>>> expected = {
        {Status::resolved, "note:b"},
        {Status::resolved, "note:c"},
        {Status::unresolved, std::nullopt},  // "c.md" at the root is no document
    };
    EXPECT_EQ(outcomes(std::move(corpus)), expected);
}

// The same relative targets written at different depths each join to the folder of the document
// that writes them, whatever its place in the corpus.
TEST(UnusualNames, RelativePathsJoinTheFolderOfTheirOwnDocument) {
    MemoryCorpus corpus;
    corpus.documents.push_back(document("note:t0", "t.md", "t0"));
    corpus.documents.push_back(document("note:t1", "a/t.md", "t1"));
    const std::string links = "# L\n\n[a](./t.md) [b](../t.md)\n";
    corpus.documents.push_back(document("note:l2", "a/b/l2.md", "l2", links));
    corpus.documents.push_back(document("note:l0", "l0.md", "l0", links));
    corpus.documents.push_back(document("note:l1", "a/l1.md", "l1", links));
    const MemoryGraph graph = resolve_memory_graph(corpus);
    std::vector<std::tuple<std::string, Status, std::optional<std::string>>> found;
    for (const ResolvedLink& link : graph.links) {
        found.emplace_back(link.source_identity, link.status, link.resolved_identity);
    }
    const std::vector<std::tuple<std::string, Status, std::optional<std::string>>> expected = {
        {"note:l2", Status::unresolved, std::nullopt},  // "a/b/t.md" is no document
        {"note:l2", Status::resolved, "note:t1"},      {"note:l0", Status::resolved, "note:t0"},
        {"note:l0", Status::unresolved, std::nullopt},  // climbs above the root
        {"note:l1", Status::resolved, "note:t1"},      {"note:l1", Status::resolved, "note:t0"},
    };
    EXPECT_EQ(found, expected);
}

// Documents that share an identity are all candidates of an ambiguous name, in corpus order.
TEST(UnusualNames, SharedIdentitiesAreAmbiguous) {
    MemoryCorpus corpus;
    corpus.documents.push_back(document("note:x", "a/one.md", "one"));
    corpus.documents.push_back(document("note:x", "b/two.md", "two"));
    corpus.documents.push_back(document("note:l", "c/l.md", "l", "# L\n\n[[note:x]]\n"));
    const MemoryGraph graph = resolve_memory_graph(corpus);
    ASSERT_EQ(graph.diagnostics.size(), 1u);
    EXPECT_EQ(graph.diagnostics[0].kind, GraphDiagnosticKind::ambiguous_document_target);
    EXPECT_EQ(graph.diagnostics[0].candidate_identities,
              (std::vector<std::string>{"note:x", "note:x"}));
}

}  // namespace
}  // namespace tovra::memory::graph
