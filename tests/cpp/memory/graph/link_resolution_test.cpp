#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph_printing.hpp"
#include "memory/corpus/memory_documents.hpp"
#include "memory/corpus/memory_generator.hpp"
#include "memory/graph/link_names.hpp"
#include "memory/graph/resolve_memory_graph.hpp"

namespace tovra::memory::graph {
namespace {

using namespace tovra::memory::testing;
using Status = ResolutionStatus;
using Kind = GraphDiagnosticKind;
using Ordinals = std::vector<std::optional<std::uint64_t>>;

std::string basename_of(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Headings of "alpha": Alpha (the title, no section), Goals (section 1), ^block (2), Step (3),
// Step (4), Open Questions (5).
class LinkResolution : public ::testing::Test {
  protected:
    const source::MemoryTree tree;
    const std::string alpha = task_path("completed", 1, "alpha");
    const std::string beta = task_path("in-progress", 2, "beta");
    const std::string links = task_path("completed", 6, "links");
    const std::string beta_name = basename_of(beta);

    void SetUp() override {
        tree.file(alpha,
                  "# Alpha\n\n## Goals\n\nText.\n\n## ^block\n\n## Step\n\n## Step\n\n"
                  "## Open Questions\n");
        tree.file(beta, "# Beta\n");
        tree.file(note_path(3, "shared"), "# Shared note\n");
        tree.file(decision_path(4, "shared"), "# Shared decision\n");
        tree.file(note_path(5, "untitled"), "No title here.\n");
    }

    LoadedMemory load_links(const std::vector<std::string>& items) const {
        std::string text = "# Links\n\n## Goals\n\n";
        for (const std::string& item : items) {
            text += "- " + item + "\n";
        }
        tree.file(links, text);
        return load_memory(tree);
    }
};

TEST_F(LinkResolution, EveryFormOfTarget) {
    struct Case {
        std::string item;
        Status status;
        std::optional<std::string> identity;
        std::optional<std::uint64_t> section;
    };
    const std::string self = task_identity(6);
    const std::string a = task_identity(1);
    const std::string b = task_identity(2);
    const std::string u = note_identity(5);
    const std::vector<Case> cases = {
        {"[goals](#goals)", Status::resolved, self, 1},                      // the slug pass
        {"[goals](#GOALS)", Status::resolved, self, 1},                      // ASCII letters folded
        {"[[" + a + "]]", Status::resolved, a, {}},                          // identity
        {"[x](" + alpha + "#Goals)", Status::resolved, a, 1},                // repository path
        {"[b](../in-progress/" + beta_name + ")", Status::resolved, b, {}},  // relative path
        {"[b](/" + beta_name + ")", Status::unresolved, {}, {}},             // refused: absolute
        {"[b](../../../../" + beta_name + ")", Status::unresolved, {}, {}},  // refused: climbs out
        {"[[" + beta_name + "]]", Status::resolved, b, {}},                  // file name
        {"[[" + beta_name.substr(0, beta_name.size() - 3) + "]]", Status::resolved, b, {}},
        {"[[BETA]]", Status::unresolved, {}, {}},  // slugs match with their case only
        {"related: [[beta]]", Status::resolved, b, {}},
        {"[[shared]]", Status::ambiguous, {}, {}},
        {"[[untitled]]", Status::resolved, u, {}},  // a document without parsed content
        {"[[untitled#Intro]]", Status::unresolved, u, {}},
        {"[[alpha#^block]]", Status::unresolved, a, {}},  // block references never resolve
        {"[[alpha#Alpha]]", Status::resolved, a, {}},     // the title opens no section
        {"[[alpha#Step]]", Status::ambiguous, a, {}},
        {"<https://example.com/alpha>", Status::external, {}, {}},
        {"[[nothing]]", Status::unresolved, {}, {}},
        {"[[alpha#goals]]", Status::resolved, a, 1},
        {"[[alpha#OPEN-QUESTIONS]]", Status::resolved, a, 5},  // the slug, folded
        {"[[alpha#open questions]]", Status::resolved, a, 5},  // the text, folded
    };
    std::vector<std::string> items;
    for (const Case& c : cases) {
        items.push_back(c.item);
    }
    const LoadedMemory memory = load_links(items);
    std::vector<ResolvedLink> from_links;
    for (const ResolvedLink& link : memory.graph.links) {
        if (link.source_identity == self) {
            from_links.push_back(link);
        }
    }
    ASSERT_EQ(from_links.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ResolvedLink& link = from_links[i];
        EXPECT_EQ(link.link_ordinal, i + 1);
        EXPECT_EQ(link.status, cases[i].status) << cases[i].item;
        EXPECT_EQ(link.resolved_identity, cases[i].identity) << cases[i].item;
        EXPECT_EQ(link.resolved_section_ordinal, cases[i].section) << cases[i].item;
    }
    EXPECT_EQ(from_links[10].relationship_kind, markdown::RelationshipKind::related);
    EXPECT_EQ(from_links[10].target, "beta");
    EXPECT_EQ(from_links[3].target, alpha);
    EXPECT_EQ(from_links[3].heading_fragment, "Goals");
    EXPECT_EQ(from_links[0].target, "");
}

TEST_F(LinkResolution, DiagnosticsNameTheLinkAndItsCandidates) {
    const LoadedMemory memory = load_links({
        "[b](/" + beta_name + ")",
        "[[shared]]",
        "[[untitled#Intro]]",
        "[[alpha#Step]]",
        "[[alpha#^block]]",
        "[[nothing#Goals]]",
    });
    const std::string self = task_identity(6);
    const auto diagnostic = [&](std::uint64_t ordinal, Kind kind, std::string target,
                                std::optional<std::string> fragment,
                                std::vector<std::string> candidates, Ordinals sections,
                                std::string message) {
        return GraphDiagnostic{self,
                               ordinal,
                               kind,
                               std::move(target),
                               std::move(fragment),
                               std::move(candidates),
                               std::move(sections),
                               std::move(message)};
    };
    const std::string document_message = " for authored document target";
    const std::string heading_message = " for authored heading target";
    const std::vector<GraphDiagnostic> expected = {
        diagnostic(1, Kind::unresolved_document_target, "/" + beta_name, {}, {}, {},
                   "UnresolvedDocumentTarget" + document_message),
        diagnostic(2, Kind::ambiguous_document_target, "shared", {},
                   {decision_identity(4), note_identity(3)}, {},
                   "AmbiguousDocumentTarget" + document_message),
        diagnostic(3, Kind::unresolved_heading_target, "untitled", "Intro", {note_identity(5)}, {},
                   "UnresolvedHeadingTarget" + heading_message),
        diagnostic(4, Kind::ambiguous_heading_target, "alpha", "Step", {task_identity(1)}, {3, 4},
                   "AmbiguousHeadingTarget" + heading_message),
        diagnostic(5, Kind::unresolved_heading_target, "alpha", "^block", {task_identity(1)}, {},
                   "UnresolvedHeadingTarget" + heading_message),
        diagnostic(6, Kind::unresolved_document_target, "nothing", "Goals", {}, {},
                   "UnresolvedDocumentTarget" + document_message),
    };
    EXPECT_EQ(memory.graph.diagnostics, expected);
}

// Links come in corpus order, then by ordinal within a document; documents without parsed
// content have no links.
TEST_F(LinkResolution, LinksFollowTheCorpus) {
    tree.file(beta, "# Beta\n\n[[alpha]] and [[links]]\n");
    tree.file(note_path(5, "untitled"), "No title, but [[alpha]].\n");
    const LoadedMemory memory = load_links({"[[beta]]"});
    std::vector<std::pair<std::string, std::uint64_t>> order;
    for (const ResolvedLink& link : memory.graph.links) {
        order.emplace_back(link.source_identity, link.link_ordinal);
    }
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {
        {task_identity(6), 1}, {task_identity(2), 1}, {task_identity(2), 2}};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(memory.graph.diagnostics.empty());
}

// Names taken before loading decide every link as the graph does, but for the heading of a
// fragment to a document not loaded yet: such a link resolves to that document by names. The
// documents are loaded all, or none.
void expect_names_decide_as_the_graph(const corpus::MemoryCorpus& corpus) {
    std::vector<source::DiscoveredDocument> discovered;
    for (const corpus::CorpusDocument& document : corpus.documents) {
        discovered.push_back(document.document);
    }
    LinkNames names(discovered);
    // The names are copies: the documents they came from may go.
    discovered.clear();
    const PackedLinks links = PackedLinks::of(corpus.documents);
    std::vector<PackedLinks::Document> loaded;
    for (std::size_t d = 0; d < corpus.documents.size(); ++d) {
        loaded.push_back(links.document(d));
    }
    const LinkTable table = resolve_link_table(corpus, links);
    std::size_t next = 0;
    std::size_t fragments = 0;
    for (std::size_t d = 0; d < corpus.documents.size(); ++d) {
        PackedLinks::Cursor cursor = links.links_of(d);
        for (LinkView link; cursor.next(link); ++next) {
            ASSERT_LT(next, table.outcomes.size());
            const LinkOutcome& outcome = table.outcomes[next];
            const std::uint32_t document =
                outcome.document == nullptr
                    ? NamedOutcome::kNoDocument
                    : static_cast<std::uint32_t>(outcome.document - corpus.documents.data());
            const NamedOutcome decided{outcome.status, document, outcome.section};
            NamedOutcome unloaded = decided;
            if (link.heading_fragment && outcome.document != nullptr) {
                unloaded = {ResolutionStatus::resolved, document, std::nullopt};
                ++fragments;
            }
            const NamedOutcome before = names.resolve(d, link);
            EXPECT_EQ(before.status, unloaded.status) << link.raw_source;
            EXPECT_EQ(before.document, unloaded.document) << link.raw_source;
            EXPECT_EQ(before.section, unloaded.section) << link.raw_source;
            const NamedOutcome after = names.resolve(d, link, loaded);
            EXPECT_EQ(after.status, decided.status) << link.raw_source;
            EXPECT_EQ(after.document, decided.document) << link.raw_source;
            EXPECT_EQ(after.section, decided.section) << link.raw_source;
            if (after.document != NamedOutcome::kNoDocument) {
                EXPECT_EQ(names.identity(after.document),
                          corpus.documents[after.document].document.identity);
            }
        }
    }
    EXPECT_EQ(next, table.outcomes.size());
    EXPECT_GT(fragments, 0u);
}

// The link table is the same whether the graph takes the names again or reads them from names
// taken before loading; names of the documents in another order are not read.
void expect_the_same_table_from_names(const corpus::MemoryCorpus& corpus) {
    std::vector<source::DiscoveredDocument> discovered;
    for (const corpus::CorpusDocument& document : corpus.documents) {
        discovered.push_back(document.document);
    }
    const LinkNames names(discovered);
    std::reverse(discovered.begin(), discovered.end());
    const LinkNames reversed(discovered);
    const PackedLinks links = PackedLinks::of(corpus.documents);
    const LinkTable expected = resolve_link_table(corpus, links);
    for (const LinkNames* given : {&names, &reversed}) {
        const LinkTable table = resolve_link_table(corpus, links, given);
        ASSERT_EQ(table.outcomes.size(), expected.outcomes.size());
        for (std::size_t i = 0; i < table.outcomes.size(); ++i) {
            EXPECT_EQ(table.outcomes[i].status, expected.outcomes[i].status);
            EXPECT_EQ(table.outcomes[i].document, expected.outcomes[i].document);
            EXPECT_EQ(table.outcomes[i].section, expected.outcomes[i].section);
        }
        ASSERT_EQ(table.problems.size(), expected.problems.size());
        for (std::size_t i = 0; i < table.problems.size(); ++i) {
            EXPECT_EQ(table.problems[i].document, expected.problems[i].document);
            EXPECT_EQ(table.problems[i].link_ordinal, expected.problems[i].link_ordinal);
            EXPECT_EQ(table.problems[i].kind, expected.problems[i].kind);
        }
    }
}

TEST_F(LinkResolution, NamesAloneDecideAsTheGraphButForHeadings) {
    const std::string beta_stem = beta_name.substr(0, beta_name.size() - 3);
    const LoadedMemory memory = load_links({
        "[goals](#goals)", "[[" + task_identity(1) + "]]", "[x](" + alpha + "#Goals)",
        "[b](../in-progress/" + beta_name + ")", "[b](/" + beta_name + ")",
        "[b](../../../../" + beta_name + ")", "[[" + beta_name + "]]", "[[" + beta_stem + "]]",
        "[[BETA]]", "[[shared]]", "[[shared#Goals]]", "[[untitled#Intro]]", "[[alpha#^block]]",
        "[[alpha#goals]]", "[[alpha#open questions]]", "[[#Goals]]", "[[links#nothing]]",
        "[[alpha#Alpha]]", "[[alpha#Step]]", "<https://example.com/alpha>", "[[nothing#Goals]]",
        "[[alpha#OPEN-QUESTIONS]]", "[x](./" + basename_of(links) + "#Goals)"});
    expect_names_decide_as_the_graph(memory.corpus);
    expect_the_same_table_from_names(memory.corpus);
    const source::MemoryTree generated;
    write_memory(generated.root(), generate_memory({90, 40, 30, 16, 3}, 11));
    const corpus::MemoryCorpus corpus = load_memory(generated).corpus;
    expect_names_decide_as_the_graph(corpus);
    expect_the_same_table_from_names(corpus);
}

}  // namespace
}  // namespace tovra::memory::graph
