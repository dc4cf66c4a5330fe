/*
 * Checks how the memory graph turns depends-on links between tasks into edges with a state, and
 * which diagnostics it adds for self-dependencies, cycles and targets that do not resolve. Each
 * test writes Markdown files into a MemoryTree, loads the whole tree once with load_memory(), and
 * compares the edges or diagnostics with a full expected list. The comparisons include order, so
 * the position of a target in depends_on() and the number given to each task are part of what is
 * tested.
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
using State = DependencyState;
using Kind = GraphDiagnosticKind;

std::string title(const std::string& name) {
    return "# " + name + "\n\n";
}

// Each target becomes one bullet, so its place in the list, counted from 1, is the link ordinal
// the tests expect.
std::string depends_on(const std::vector<std::string>& targets) {
    std::string text = "## Relationships\n\n";
    for (const std::string& target : targets) {
        text += "- depends-on: " + target + "\n";
    }
    return text;
}

// The waiter has one link for each kind of target, and the expected edges below follow the same
// order. Every depends-on link gives an edge, even when it leads to no document.
TEST(TaskDependencies, TheStateOfAnEdgeIsTheStateOfWhatItWaitsFor) {
    const source::MemoryTree tree;
    tree.file(task_path("not-started", 10, "waiter"),
              title("Waiter") + depends_on({"[[done]]", "[[progress]]", "[[fresh]]", "[[dropped]]",
                                            "[[replaced]]", "[[a-note]]", "[[done#Missing]]",
                                            "<https://example.com/done>", "[[nowhere]]",
                                            "[[old-done]]", "[[shared]]"}));
    tree.file(task_path("completed", 11, "done"), title("Done"));
    tree.file(task_path("in-progress", 12, "progress"), title("Progress"));
    tree.file(task_path("not-started", 13, "fresh"), title("Fresh"));
    tree.file(task_path("cancelled", 14, "dropped"), title("Dropped"));
    tree.file(task_path("superseded", 15, "replaced"), title("Replaced"));
    tree.file(note_path(16, "a-note"), title("A note"));
    tree.file(archived_task_path("completed", 17, "old-done"), title("Old"));
    // Two documents share the name "shared", which makes the waiter's last link ambiguous. Their
    // own links to "done" test that only tasks are sources of edges.
    tree.file(note_path(18, "shared"), title("Shared") + depends_on({"[[done]]"}));
    tree.file(decision_path(19, "shared"), title("Shared") + depends_on({"[[done]]"}));

    const LoadedMemory memory = load_memory(tree);
    const std::string waiter = task_identity(10);
    // When only the heading fails, as in link 7, the edge keeps the identity of the task it found,
    // but the state is unresolved even though that task is completed.
    const std::vector<DependencyEdge> expected = {
        {waiter, task_identity(11), 1, State::satisfied},
        {waiter, task_identity(12), 2, State::blocking},
        {waiter, task_identity(13), 3, State::blocking},
        {waiter, task_identity(14), 4, State::unresolved},
        {waiter, task_identity(15), 5, State::unresolved},
        {waiter, note_identity(16), 6, State::unresolved},
        {waiter, task_identity(11), 7, State::unresolved},  // the heading did not resolve
        {waiter, std::nullopt, 8, State::unresolved},       // a web address
        {waiter, std::nullopt, 9, State::unresolved},
        {waiter, task_identity(17), 10, State::satisfied},  // archived tasks take part
        {waiter, std::nullopt, 11, State::unresolved},      // ambiguous
    };
    // Notes and decisions that "depend" on something make no edge.
    EXPECT_EQ(memory.graph.dependencies, expected);

    // Only links 7, 9 and 11 are reported. An unresolved state alone is no diagnostic: the
    // cancelled task, the superseded one, the note and the web address pass in silence.
    std::vector<Kind> kinds;
    for (const GraphDiagnostic& diagnostic : memory.graph.diagnostics) {
        kinds.push_back(diagnostic.kind);
    }
    const std::vector<Kind> expected_kinds = {Kind::unresolved_heading_target,
                                              Kind::unresolved_document_target,
                                              Kind::ambiguous_document_target};
    EXPECT_EQ(kinds, expected_kinds);
}

TEST(TaskDependencies, ATaskThatDependsOnItselfIsReportedButFormsNoCycle) {
    const source::MemoryTree tree;
    tree.file(task_path("in-progress", 20, "selfish"),
              title("Selfish") + depends_on({"[[selfish#Selfish]]", "[[selfish]]"}));
    const LoadedMemory memory = load_memory(tree);
    const std::string selfish = task_identity(20);
    // Both edges are blocking because the task waits for itself and is still in progress.
    const std::vector<DependencyEdge> expected_edges = {
        {selfish, selfish, 1, State::blocking},
        {selfish, selfish, 2, State::blocking},
    };
    EXPECT_EQ(memory.graph.dependencies, expected_edges);
    // There is one report for each link, not one for each task; the two differ in ordinal and
    // heading fragment. No dependency_cycle entry may appear.
    const std::vector<GraphDiagnostic> expected = {
        {selfish,
         1,
         Kind::self_dependency,
         "selfish",
         "Selfish",
         {selfish},
         {},
         "task depends on itself"},
        {selfish,
         2,
         Kind::self_dependency,
         "selfish",
         std::nullopt,
         {selfish},
         {},
         "task depends on itself"},
    };
    EXPECT_EQ(memory.graph.diagnostics, expected);
}

// A ring of three tasks with a fourth hanging on it, a pair that depends on each other, and a
// task that depends on itself alone. Identities: the pair holds the smallest (5) and the
// largest (30), so the pair's cycle comes first.
TEST(TaskDependencies, CyclesAreReportedOncePerGroupByTheirSmallestMember) {
    const source::MemoryTree tree;
    // Link 1 belongs to the ring, link 2 is a self-dependency and link 3 leads nowhere, so this
    // one task is the source of three kinds of diagnostic.
    tree.file(task_path("not-started", 21, "a"),
              title("A") + depends_on({"[[b]]", "[[a]]", "[[nowhere]]"}));
    tree.file(task_path("in-progress", 22, "b"), title("B") + depends_on({"[[c]]"}));
    // The repeated link makes a second edge but must not produce a second cycle report.
    tree.file(task_path("completed", 23, "c"), title("C") + depends_on({"[[a]]", "[[a]]"}));
    // This task leads into the ring, but nothing in the ring leads back to it, so it must not be
    // named as a member.
    tree.file(task_path("not-started", 24, "d"), title("D") + depends_on({"[[a]]"}));
    tree.file(task_path("not-started", 5, "e"), title("E") + depends_on({"[[f]]"}));
    // Lifecycles play no part in finding cycles: the pair counts although this task is cancelled,
    // as the ring does although "c" is completed.
    tree.file(task_path("cancelled", 30, "f"), title("F") + depends_on({"[[e]]"}));
    tree.file(task_path("not-started", 26, "g"), title("G") + depends_on({"[[g]]"}));

    const LoadedMemory memory = load_memory(tree);
    const std::string a = task_identity(21);
    const std::string cycle = "resolved task dependencies form a directed cycle";
    // A cycle belongs to no single link, so it has no ordinal and no target, and its members are
    // listed as candidates in order of identity. For "a" the cycle comes before the reports on
    // links 2 and 3.
    const std::vector<GraphDiagnostic> expected = {
        {task_identity(5),
         std::nullopt,
         Kind::dependency_cycle,
         std::nullopt,
         std::nullopt,
         {task_identity(5), task_identity(30)},
         {},
         cycle},
        {a,
         std::nullopt,
         Kind::dependency_cycle,
         std::nullopt,
         std::nullopt,
         {a, task_identity(22), task_identity(23)},
         {},
         cycle},
        {a, 2, Kind::self_dependency, "a", std::nullopt, {a}, {}, "task depends on itself"},
        {a,
         3,
         Kind::unresolved_document_target,
         "nowhere",
         std::nullopt,
         {},
         {},
         "UnresolvedDocumentTarget for authored document target"},
        {task_identity(26),
         1,
         Kind::self_dependency,
         "g",
         std::nullopt,
         {task_identity(26)},
         {},
         "task depends on itself"},
    };
    EXPECT_EQ(memory.graph.diagnostics, expected);

    // Edges by source identity and ordinal, whatever the corpus order (completed, in-progress,
    // not-started folders).
    std::vector<std::pair<std::string, std::uint64_t>> order;
    for (const DependencyEdge& edge : memory.graph.dependencies) {
        order.emplace_back(edge.source_identity, edge.link_ordinal);
    }
    // Link 3 of "a" keeps its place although it has no target, and both equal links of task 23 are
    // kept.
    const std::vector<std::pair<std::string, std::uint64_t>> expected_order = {
        {task_identity(5), 1},
        {a, 1},
        {a, 2},
        {a, 3},
        {task_identity(22), 1},
        {task_identity(23), 1},
        {task_identity(23), 2},
        {task_identity(24), 1},
        {task_identity(26), 1},
        {task_identity(30), 1},
    };
    EXPECT_EQ(order, expected_order);
}

// Two tasks share an identity (discovery reports the collision and keeps both). The first of
// them in corpus order decides the state, even when the link names the other by its path.
TEST(TaskDependencies, TheFirstDocumentOfAnIdentityDecides) {
    const source::MemoryTree tree;
    tree.file(task_path("completed", 40, "first"), title("First"));
    tree.file(task_path("not-started", 40, "second"), title("Second"));
    // The link goes by relative path to the second file, which is not started. If that file
    // decided, the state would be blocking; satisfied shows that the completed first file did.
    tree.file(
        task_path("in-progress", 41, "waiter"),
        title("Waiter") + depends_on({"[second](../not-started/" + task_name(40, "second") + ")"}));
    const LoadedMemory memory = load_memory(tree);
    const std::vector<DependencyEdge> expected = {
        {task_identity(41), task_identity(40), 1, State::satisfied}};
    EXPECT_EQ(memory.graph.dependencies, expected);
    EXPECT_TRUE(memory.graph.diagnostics.empty());
}

}  // namespace
}  // namespace tovra::memory::graph
