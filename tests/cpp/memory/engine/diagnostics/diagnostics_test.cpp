/*
 * Checks how problems from discovery, from the corpus and from the link graph are merged into one
 * sorted list of diagnostics with a path and, where known, a line and column. The helpers build
 * small corpora whose links sit on known lines, and describe turns a diagnostic into one string
 * that shows a missing position as a dash. Graph problems are fed in two forms, by source identity
 * or by document position with packed links, and both must give the same list.
 */
#include "memory/engine/diagnostics/memory_diagnostics.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/parsed_fixture.hpp"

namespace tovra::memory::engine::diagnostics::detail {
namespace {

using engine::testing::ParsedBuilder;

corpus::CorpusDocument document(const std::string& identity, const std::string& path,
                                bool with_links) {
    corpus::CorpusDocument result;
    result.document.identity = identity;
    result.document.repository_relative_path = path;
    if (with_links) {
        std::string text = "# T\n";
        for (int line = 2; line <= 12; ++line) {
            text += "line " + std::to_string(line) + " [[x" + std::to_string(line) + "]]\n";
        }
        ParsedBuilder builder(text);
        for (int line = 9; line <= 12; ++line) {
            markdown::MarkdownLink link;
            link.range = builder.range("[[x" + std::to_string(line) + "]]");
            link.source_line = link.range.start_line;
            link.ordinal = static_cast<std::uint64_t>(line) - 8;
            builder.parsed().links.push_back(link);
        }
        result.parsed = builder.parsed();
    }
    return result;
}

graph::GraphDiagnostic graph_problem(std::string identity, std::optional<std::uint64_t> ordinal,
                                     int kind, std::string message) {
    graph::GraphDiagnostic diagnostic;
    diagnostic.source_identity = std::move(identity);
    diagnostic.link_ordinal = ordinal;
    diagnostic.kind = static_cast<graph::GraphDiagnosticKind>(kind);
    diagnostic.message = std::move(message);
    return diagnostic;
}

std::string describe(const MemoryDiagnostic& d) {
    return std::string(d.code) + " " + d.path + ":" + (d.line ? std::to_string(*d.line) : "-") +
           ":" + (d.column ? std::to_string(*d.column) : "-") + " " + d.message;
}

TEST(MemoryDiagnostics, AllThreeSourcesLocatedAndSorted) {
    corpus::MemoryCorpus corpus;
    // Two documents share the identity task:b and only the second has links, so a wrong choice
    // between them would show both in the path and in a missing line.
    corpus.documents = {document("task:a", ".ai/tasks/in-progress/a.md", true),
                        document("task:b", ".ai/tasks/in-progress/b1.md", false),
                        document("task:b", ".ai/tasks/in-progress/b2.md", true)};
    corpus.discovery_diagnostics = {
        {".ai/knowledge/repo/notes/x.md", "invalid canonical Note filename",
         source::DiscoveryDiagnosticKind{3}},
        {".ai/tasks/in-progress/b1.md", "document identity appears at multiple canonical paths",
         source::DiscoveryDiagnosticKind{13}},
    };
    corpus.corpus_diagnostics = {{".ai/tasks/in-progress/b1.md",
                                  "first authored heading must be H1",
                                  static_cast<corpus::CorpusDiagnosticKind>(4)}};
    graph::MemoryGraph graph;
    // Ordinal 99 matches no link of task:a and the cycle has no ordinal, so both are listed
    // without a line. No document has the identity task:gone, so the identity stands in for the
    // path and its ordinal 1 finds nothing.
    graph.diagnostics = {
        graph_problem("task:a", 4, 0, "UnresolvedDocumentTarget for authored document target"),
        graph_problem("task:a", 2, 1, "AmbiguousDocumentTarget for authored document target"),
        graph_problem("task:a", 99, 2, "UnresolvedHeadingTarget for authored heading target"),
        graph_problem("task:b", 1, 0, "UnresolvedDocumentTarget for authored document target"),
        graph_problem("task:a", std::nullopt, 5,
                      "resolved task dependencies form a directed cycle"),
        graph_problem("task:gone", 1, 4, "task depends on itself"),
    };
    std::vector<std::string> described;
    for (const auto& d : collect_diagnostics(corpus, graph)) {
        described.push_back(describe(d));
    }
    EXPECT_EQ(described,
              (std::vector<std::string>{
                  "MEM001 .ai/knowledge/repo/notes/x.md:-:- invalid canonical Note filename",
                  "MEM004 .ai/tasks/in-progress/a.md:-:- UnresolvedHeadingTarget for authored "
                  "heading target",
                  "MEM006 .ai/tasks/in-progress/a.md:-:- resolved task dependencies form a "
                  "directed cycle",
                  "MEM005 .ai/tasks/in-progress/a.md:10:0 AmbiguousDocumentTarget for authored "
                  "document target",
                  "MEM004 .ai/tasks/in-progress/a.md:12:0 UnresolvedDocumentTarget for authored "
                  "document target",
                  "MEM009 .ai/tasks/in-progress/b1.md:-:- document identity appears at multiple "
                  "canonical paths",
                  "MEM003 .ai/tasks/in-progress/b1.md:1:0 first authored heading must be H1",
                  // Of two documents with one identity the last in corpus order places it.
                  "MEM004 .ai/tasks/in-progress/b2.md:9:0 UnresolvedDocumentTarget for authored "
                  "document target",
                  "MEM006 task:gone:-:- task depends on itself",
              }));
}

// Problems kept by position, in any order, give the diagnostics that the same problems as graph
// diagnostics give, with the link lines read from the packed links once the documents' parsed
// content is gone (each document's links once); a cycle is placed at its document without a
// line.
TEST(MemoryDiagnostics, ProblemsByPositionAsTheirDiagnostics) {
    corpus::MemoryCorpus corpus;
    corpus.documents = {document("task:a", ".ai/tasks/in-progress/a.md", true),
                        document("task:b", ".ai/tasks/in-progress/b1.md", false),
                        document("task:b", ".ai/tasks/in-progress/b2.md", true)};
    using graph::GraphDiagnosticKind;
    // Each entry holds the document's position in the corpus, the link ordinal and the kind. The
    // cycle names position 1, which is b1.md, but its identity task:b also belongs to b2.md; both
    // forms must settle on the same one.
    const graph::GraphProblem problems[] = {
        {0, 99, GraphDiagnosticKind::unresolved_heading_target},
        {2, 1, GraphDiagnosticKind::unresolved_document_target},
        {0, 4, GraphDiagnosticKind::unresolved_document_target},
        {1, 7, GraphDiagnosticKind::dependency_cycle},
        {0, 2, GraphDiagnosticKind::ambiguous_document_target},
        {0, 3, GraphDiagnosticKind::self_dependency},
    };
    graph::MemoryGraph graph;
    for (const graph::GraphProblem& problem : problems) {
        // A cycle has no link of its own, so the ordinal 7 in its entry is dropped here and must
        // not give it a line in the other form either.
        const bool cycle = problem.kind == GraphDiagnosticKind::dependency_cycle;
        graph.diagnostics.push_back(graph_problem(
            corpus.documents[problem.document].document.identity,
            cycle ? std::nullopt : std::optional(problem.link_ordinal),
            static_cast<int>(problem.kind), std::string(graph::message_of(problem.kind))));
    }
    std::vector<std::string> expected;
    for (const auto& d : collect_diagnostics(corpus, graph)) {
        expected.push_back(describe(d));
    }
    // The links must be packed before the parsed content is dropped, since they are taken from it.
    // The reset then shows that the second call gets its lines from the packed form.
    const graph::PackedLinks links = graph::PackedLinks::of(corpus.documents);
    for (auto& document : corpus.documents) {
        document.parsed.reset();
    }
    std::vector<std::string> described;
    for (const auto& d : collect_diagnostics(corpus, links, problems)) {
        described.push_back(describe(d));
    }
    EXPECT_EQ(described, expected);
    // The four links of each document with problems read once, not once a problem.
    EXPECT_EQ(links.lines_read(), 8u);
    EXPECT_EQ(described.front(),
              "MEM004 .ai/tasks/in-progress/a.md:-:- UnresolvedHeadingTarget for authored "
              "heading target");
    EXPECT_EQ(described.back(),
              "MEM004 .ai/tasks/in-progress/b2.md:9:0 UnresolvedDocumentTarget for authored "
              "document target");
}

TEST(MemoryDiagnostics, ACleanCorpusHasNone) {
    corpus::MemoryCorpus corpus;
    corpus.documents = {document("task:a", "a.md", true)};
    EXPECT_TRUE(collect_diagnostics(corpus, graph::MemoryGraph{}).empty());
}

}  // namespace
}  // namespace tovra::memory::engine::diagnostics::detail
