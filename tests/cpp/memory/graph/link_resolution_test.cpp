/*
 * Checks how authored links are resolved to documents and sections, and how failures are reported.
 * The fixture writes a small set of documents; load_links() adds one more whose bullets are the
 * links under test, then loads the whole tree. Because loading reads the files as they are at that
 * moment, a test that changes a document has to do so before it calls load_links(). The tests then
 * compare the resolved links or diagnostics with expected values in the order of the links.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph_printing.hpp"
#include "memory/corpus/memory_documents.hpp"

namespace tovra::memory::graph {
namespace {

using namespace tovra::memory::testing;
using Status = ResolutionStatus;
using Kind = GraphDiagnosticKind;
using Ordinals = std::vector<std::optional<std::uint64_t>>;

// For a path without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is
// returned.
std::string basename_of(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Headings of "alpha": Alpha (the title, no section), Goals (section 1), ^block (2), Step (3),
// Step (4), Open Questions (5).
class LinkResolution : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so files written in one test are not
    // seen by another.
    const source::MemoryTree tree;
    const std::string alpha = task_path("completed", 1, "alpha");
    const std::string beta = task_path("in-progress", 2, "beta");
    const std::string links = task_path("completed", 6, "links");
    // Must be declared after beta, because members are initialised in the order of their
    // declaration.
    const std::string beta_name = basename_of(beta);

    // The two documents named "shared" make that name ambiguous. The last file has no title and so
    // no parsed content, yet it can still be the target of a link.
    void SetUp() override {
        tree.file(alpha,
                  "# Alpha\n\n## Goals\n\nText.\n\n## ^block\n\n## Step\n\n## Step\n\n"
                  "## Open Questions\n");
        tree.file(beta, "# Beta\n");
        tree.file(note_path(3, "shared"), "# Shared note\n");
        tree.file(decision_path(4, "shared"), "# Shared decision\n");
        tree.file(note_path(5, "untitled"), "No title here.\n");
    }

    // Writes each item as a bullet, so the item at index i becomes the link with ordinal i + 1.
    // The Goals heading gives this document a section 1 of its own for links such as #goals.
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
    // The identity and section are the expected ones whatever the status: a link can fail on its
    // heading and still name the document it found.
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
    // When the document itself is not found or is ambiguous, no identity is expected. When only
    // the heading fails, as in untitled#Intro, the status is unresolved but the identity stays.
    // Two equal headings, as in alpha#Step, make the link ambiguous and leave the section empty.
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
    // Keeps only links written in the links document, so the indexes below match those of the
    // table.
    std::vector<ResolvedLink> from_links;
    for (const ResolvedLink& link : memory.graph.links) {
        if (link.source_identity == self) {
            from_links.push_back(link);
        }
    }
    // Has to stop the test on a mismatch, since the loop reads both lists by the same index.
    ASSERT_EQ(from_links.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ResolvedLink& link = from_links[i];
        EXPECT_EQ(link.link_ordinal, i + 1);
        EXPECT_EQ(link.status, cases[i].status) << cases[i].item;
        EXPECT_EQ(link.resolved_identity, cases[i].identity) << cases[i].item;
        EXPECT_EQ(link.resolved_section_ordinal, cases[i].section) << cases[i].item;
    }
    // These checks use fixed positions in the table above, so a case added before them shifts the
    // numbers. Index 10 is the "related:" item, whose prefix becomes the relationship and not part
    // of the target.
    EXPECT_EQ(from_links[10].relationship_kind, markdown::RelationshipKind::related);
    EXPECT_EQ(from_links[10].target, "beta");
    // Target and fragment are split at the hash sign, and both keep the spelling of the author.
    EXPECT_EQ(from_links[3].target, alpha);
    EXPECT_EQ(from_links[3].heading_fragment, "Goals");
    // A link that is only a fragment has an empty target and refers to the document it stands in.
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
    // The source is fixed to the links document; the other arguments follow the field order of
    // GraphDiagnostic.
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
    // An ambiguous document lists both matches, the decision before the note although the note was
    // written first. A heading failure lists the one document that was found, and an ambiguous
    // heading adds the sections it could mean, here 3 and 4. In the last link the document is
    // missing, so that is what gets reported, with the heading kept as the fragment.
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
    // Replaces the fixture's text for this document, so it now has two links on one line, which
    // get ordinals 1 and 2.
    tree.file(beta, "# Beta\n\n[[alpha]] and [[links]]\n");
    // There is still no title, so the link in this text must not show up in the result.
    tree.file(note_path(5, "untitled"), "No title, but [[alpha]].\n");
    const LoadedMemory memory = load_links({"[[beta]]"});
    std::vector<std::pair<std::string, std::uint64_t>> order;
    for (const ResolvedLink& link : memory.graph.links) {
        order.emplace_back(link.source_identity, link.link_ordinal);
    }
    // Task 6 comes before task 2 because it lies in the completed folder and task 2 in the
    // in-progress one. An order by identity would put them the other way round.
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {
        {task_identity(6), 1}, {task_identity(2), 1}, {task_identity(2), 2}};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(memory.graph.diagnostics.empty());
}

}  // namespace
}  // namespace tovra::memory::graph
