// The graph is resolved with maps and a linear component search. These tests hold it to the
// plain reading of the rules: scan the whole corpus for each rule, scan every heading for each
// pass, and test mutual reachability of every pair of tasks.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graph_printing.hpp"
#include "memory/corpus/memory_documents.hpp"
#include "memory/corpus/memory_generator.hpp"
#include "memory/graph/detail/cycles.hpp"
#include "memory/graph/detail/dependencies.hpp"
#include "memory/graph/detail/link_resolution.hpp"
#include "memory/graph/resolve_memory_graph.hpp"
#include "memory/markdown/document_generator.hpp"

namespace tovra::memory::graph {
namespace {

using corpus::CorpusDocument;
using corpus::MemoryCorpus;
using namespace tovra::memory::testing;

// ---- the rules, scanned -------------------------------------------------------------------

struct Candidates {
    // Positions in corpus.documents, ascending because scan walks the corpus from front to back.
    // Empty means nothing matched or the target was refused; more than one means the target is
    // ambiguous.
    std::vector<std::size_t> documents;
    // Set when the target starts with '/' or climbs above the top directory with "..".
    // scanned_link reads only the documents, so a refused target ends up unresolved just like one
    // that matched nothing.
    bool refused = false;
};

// The scan does not stop at the first hit: a second match is what makes a target ambiguous. The
// ascending order also matters, since the test compares candidate identities as an ordered list.
std::vector<std::size_t> scan(const MemoryCorpus& corpus,
                              const std::function<bool(const source::DiscoveredDocument&)>& rule) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < corpus.documents.size(); ++i) {
        if (rule(corpus.documents[i].document)) {
            found.push_back(i);
        }
    }
    return found;
}

// Empty parts are kept, so the result has one part more than the text has slashes: "a//b" gives
// "a", "" and "b", and an empty text gives one empty part. The caller that walks a target skips
// the empty ones.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('/', start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    // What follows the last slash has no slash to end it, so the loop leaves it for here.
    parts.push_back(text.substr(start));
    return parts;
}

// The rules are tried one after another, and the first that matches anything decides, even when it
// matches several documents. A later rule is never used to narrow down an ambiguous match from an
// earlier one.
Candidates scanned_candidates(const MemoryCorpus& corpus, std::size_t linking,
                              const std::string& t) {
    using Document = source::DiscoveredDocument;
    if (auto found = scan(corpus, [&](const Document& d) { return d.identity == t; });
        !found.empty()) {
        return {found};
    }
    if (auto found =
            scan(corpus, [&](const Document& d) { return d.repository_relative_path == t; });
        !found.empty()) {
        return {found};
    }
    // This comes after the identity and path rules, so a target with a leading slash can still
    // match one of those exactly. Otherwise it is refused here, before the basename and slug rules
    // get a chance.
    if (!t.empty() && t[0] == '/') {
        return {{}, true};
    }
    const std::string& path = corpus.documents[linking].document.repository_relative_path;
    std::vector<std::string> components;
    // A linking document at the top level has no slash in its path. Without this check rfind would
    // return npos, substr would keep the whole path, and the file name would be taken for a
    // directory.
    if (path.find('/') != std::string::npos) {
        components = split(path.substr(0, path.rfind('/')));
    }
    // Walks the target from the linking document's directory. From "a/b/c.md", the target
    // "../d.md" starts with {a, b}, drops b, adds d.md and joins to "a/d.md".
    for (const std::string& segment : split(t)) {
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            // Climbing above the top is refused at once instead of being clamped. From "a/b/c.md",
            // "../../../x.md" empties the components with its second ".." and is refused at the
            // third.
            if (components.empty()) {
                return {{}, true};
            }
            components.pop_back();
        } else {
            components.push_back(segment);
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < components.size(); ++i) {
        joined += (i > 0 ? "/" : "") + components[i];
    }
    // Order is precedence: the path relative to the linking document, then basename, basename
    // without ".md", and slug. Only the first uses the joined path; the others compare the target
    // exactly as written. The lambdas hold references to t and joined, which outlive the loop
    // below.
    const std::vector<std::function<bool(const Document&)>> rules = {
        [&](const Document& d) { return d.repository_relative_path == joined; },
        [&](const Document& d) { return d.basename == t; },
        [&](const Document& d) {
            const std::string& name = d.basename;
            // The length is tested first because size() - 3 would wrap around for a shorter name.
            // With the suffix cut, "plan.md" matches the target "plan"; a name without the suffix
            // is compared whole.
            const bool md = name.size() >= 3 && name.compare(name.size() - 3, 3, ".md") == 0;
            return (md ? name.substr(0, name.size() - 3) : name) == t;
        },
        [&](const Document& d) { return d.slug == t; },
    };
    for (const auto& rule : rules) {
        if (auto found = scan(corpus, rule); !found.empty()) {
            return {found};
        }
    }
    return {};
}

// Folds only ASCII capitals, by their fixed distance of 32 ('A' is 65, 'a' is 97). Bytes of
// multi-byte UTF-8 characters lie outside that range and stay as they are, whatever the locale.
std::string lower(std::string text) {
    for (char& c : text) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return text;
}

// Returns the indexes matched by the first pass that matches any heading. With the texts "Setup"
// and "setup", the fragment "setup" gives just the second heading, while "SETUP" reaches the last
// pass and gives both, provided no slug is spelled that way.
std::vector<std::size_t> scanned_headings(const markdown::ParsedMarkdown& document,
                                          const std::string& f) {
    const std::vector<std::function<bool(const markdown::MarkdownHeading&)>> passes = {
        [&](const auto& h) { return h.text == f; },
        [&](const auto& h) { return h.slug == f; },
        [&](const auto& h) { return lower(h.text) == lower(f) || lower(h.slug) == lower(f); },
    };
    for (const auto& pass : passes) {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < document.headings.size(); ++i) {
            if (pass(document.headings[i])) {
                found.push_back(i);
            }
        }
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

// The ordinal of the first section opened by this heading. A heading that opens none, such as a
// document title without a section, gives nullopt, which is a valid answer and not a failure to
// resolve.
std::optional<std::uint64_t> scanned_section(const markdown::ParsedMarkdown& document,
                                             std::uint64_t heading_ordinal) {
    for (const auto& section : document.sections) {
        if (section.heading_ordinal == heading_ordinal) {
            return section.ordinal;
        }
    }
    return std::nullopt;
}

// The outcome of one link as the scans decide it.
struct Expected {
    // The parts left out carry meaning. An ambiguous status without an identity means several
    // documents matched; with an identity, the document was found but several of its headings
    // matched. The comparison below tells the two cases apart by this alone.
    explicit Expected(ResolutionStatus status, std::optional<std::string> identity = {},
                      std::optional<std::uint64_t> section = {})
        : status(status), identity(std::move(identity)), section(section) {}

    ResolutionStatus status;
    std::optional<std::string> identity;
    std::optional<std::uint64_t> section;
    std::vector<std::string> candidates;                 // of an ambiguous document target
    // An entry is nullopt when the matching heading opens no section, so the list has one entry
    // for each matching heading.
    std::vector<std::optional<std::uint64_t>> sections;  // of an ambiguous heading target
};

// Decides in stages: external links, then the document, then the heading. Each stage returns as
// soon as the outcome is settled, so the heading is looked at only when exactly one document is
// left.
Expected scanned_link(const MemoryCorpus& corpus, std::size_t linking,
                      const markdown::MarkdownLink& link) {
    using Status = ResolutionStatus;
    if (link.syntax_kind == markdown::LinkSyntaxKind::external_url) {
        return Expected(Status::external);
    }
    // A link with a fragment but no target, like "#Heading", points into its own document, so no
    // rule is scanned. An empty target without a fragment still goes through the rules.
    const std::vector<std::size_t> candidates =
        link.target.empty() && link.heading_fragment
            ? std::vector<std::size_t>{linking}
            : scanned_candidates(corpus, linking, link.target).documents;
    if (candidates.empty()) {
        return Expected(Status::unresolved);
    }
    // With several documents the fragment is not consulted, even if only one of them has such a
    // heading. The identity stays unset to mark the document as the ambiguous part.
    if (candidates.size() > 1) {
        Expected expected(Status::ambiguous);
        for (const std::size_t candidate : candidates) {
            expected.candidates.push_back(corpus.documents[candidate].document.identity);
        }
        return expected;
    }
    const CorpusDocument& target = corpus.documents[candidates[0]];
    const std::string& identity = target.document.identity;
    if (!link.heading_fragment) {
        return Expected(Status::resolved, identity);
    }
    const std::string& fragment = *link.heading_fragment;
    std::vector<std::size_t> headings;
    // A fragment starting with '^' is never looked up as a heading, and a document without parsed
    // content has none to search. Both cases end as unresolved below, but keep the identity of the
    // document that was found.
    if (target.parsed && !(!fragment.empty() && fragment[0] == '^')) {
        headings = scanned_headings(*target.parsed, fragment);
    }
    if (headings.empty()) {
        return Expected(Status::unresolved, identity);
    }
    std::vector<std::optional<std::uint64_t>> sections;
    // Headings were collected only if target.parsed is set, so it can be dereferenced from here
    // on.
    for (const std::size_t heading : headings) {
        sections.push_back(
            scanned_section(*target.parsed, target.parsed->headings[heading].ordinal));
    }
    // One heading is enough to resolve the link, even if it opens no section; the section is then
    // nullopt.
    if (headings.size() == 1) {
        return Expected(Status::resolved, identity, sections[0]);
    }
    Expected expected(Status::ambiguous, identity);
    expected.sections = std::move(sections);
    return expected;
}

// ---- dependencies, scanned ----------------------------------------------------------------

using Graph = std::map<std::string, std::set<std::string>>;

// Depth-first search with its own stack. A node reaches itself without any arc, because start is
// compared with goal before anything is expanded. The lookup with at() throws for a missing key,
// so the target of each arc must be a node of the graph too.
bool reachable(const Graph& graph, const std::string& start, const std::string& goal) {
    std::vector<std::string> stack = {start};
    std::set<std::string> visited;
    while (!stack.empty()) {
        const std::string top = stack.back();
        stack.pop_back();
        if (top == goal) {
            return true;
        }
        // A node may be pushed several times but is expanded only on its first visit, which is
        // what ends the search on a cyclic graph.
        if (visited.insert(top).second) {
            for (const std::string& next : graph.at(top)) {
                stack.push_back(next);
            }
        }
    }
    return false;
}

// Collects for each node the nodes it can reach and be reached from. In A to B, B to A, B to C,
// both A and B yield {A, B}, which the set keeps once, and C yields only itself. Map order makes
// the members ascending, so equal groups are equal vectors.
std::vector<std::vector<std::string>> scanned_cycles(const Graph& graph) {
    std::set<std::vector<std::string>> cycles;
    for (const auto& [n, unused] : graph) {
        std::vector<std::string> members;
        for (const auto& [m, unused_too] : graph) {
            if (reachable(graph, n, m) && reachable(graph, m, n)) {
                members.push_back(m);
            }
        }
        // Each node is in its own group, so a group of one is no cycle, with or without an arc to
        // itself. Self-dependencies have a diagnostic kind of their own.
        if (members.size() > 1) {
            cycles.insert(members);
        }
    }
    return {cycles.begin(), cycles.end()};
}

// Identities can repeat in a corpus, and the first document then stands for the identity. The
// pointer refers into the corpus and is null when no document has the identity.
const CorpusDocument* first_with(const MemoryCorpus& corpus, const std::string& identity) {
    for (const CorpusDocument& document : corpus.documents) {
        if (document.document.identity == identity) {
            return &document;
        }
    }
    return nullptr;
}

// Keeps only resolved "depends-on" links from task to task. Nodes are identities, not positions,
// so documents sharing an identity become one node.
Graph scanned_dependency_graph(const MemoryCorpus& corpus, const std::vector<ResolvedLink>& links) {
    Graph graph;
    for (const ResolvedLink& link : links) {
        const CorpusDocument* source = first_with(corpus, link.source_identity);
        // The null test has to come before the artifact kind is read through the pointer.
        if (link.relationship_kind != markdown::RelationshipKind::depends_on || source == nullptr ||
            source->document.artifact_kind != source::ArtifactKind::task ||
            link.status != ResolutionStatus::resolved || !link.resolved_identity) {
            continue;
        }
        const CorpusDocument* target = first_with(corpus, *link.resolved_identity);
        if (target != nullptr && target->document.artifact_kind == source::ArtifactKind::task) {
            graph[link.source_identity].insert(target->document.identity);
            // Indexing adds the target as a node even if it depends on nothing; reachable would
            // otherwise throw when it follows the arc to it.
            graph[target->document.identity];
        }
    }
    return graph;
}

// ---- the comparisons ----------------------------------------------------------------------

TEST(RuleScans, AGeneratedMemoryResolvesAsTheScansDecide) {
    const source::MemoryTree tree;
    write_memory(tree.root(), generate_memory({90, 40, 30, 16, 3}, 11));
    const LoadedMemory memory = load_memory(tree);
    const MemoryCorpus& corpus = memory.corpus;

    // Runs on across documents: the graph's links must follow corpus order and, within a document,
    // link order, with unparsed documents contributing none.
    std::size_t position = 0;
    std::size_t checked = 0;
    std::map<ResolutionStatus, std::size_t> statuses;
    std::map<std::pair<std::string, std::uint64_t>, const GraphDiagnostic*> diagnostics;
    // Problems come in their order, each once (no link has two).
    EXPECT_TRUE(std::is_sorted(memory.graph.diagnostics.begin(), memory.graph.diagnostics.end()));
    EXPECT_EQ(std::adjacent_find(memory.graph.diagnostics.begin(), memory.graph.diagnostics.end()),
              memory.graph.diagnostics.end());
    for (const GraphDiagnostic& diagnostic : memory.graph.diagnostics) {
        // Relies on the declaration order of the kinds: those up to ambiguous_heading_target are
        // taken as failures to resolve a link. A later kind that carries a link ordinal would
        // otherwise leave an entry for a resolved link, and the has_diagnostic check would fail.
        if (diagnostic.link_ordinal &&
            diagnostic.kind <= GraphDiagnosticKind::ambiguous_heading_target) {
            diagnostics[{diagnostic.source_identity, *diagnostic.link_ordinal}] = &diagnostic;
        }
    }
    for (std::size_t d = 0; d < corpus.documents.size(); ++d) {
        if (!corpus.documents[d].parsed) {
            continue;
        }
        for (const markdown::MarkdownLink& link : corpus.documents[d].parsed->links) {
            // Fatal, so that a graph with too few links ends the test before the indexing below
            // runs past its end. Too many links show up after the loops, where position is
            // compared with the size.
            ASSERT_LT(position, memory.graph.links.size());
            const ResolvedLink& resolved = memory.graph.links[position++];
            const Expected expected = scanned_link(corpus, d, link);
            ASSERT_EQ(resolved.source_identity, corpus.documents[d].document.identity);
            ASSERT_EQ(resolved.link_ordinal, link.ordinal);
            EXPECT_EQ(resolved.status, expected.status) << link.raw_source;
            EXPECT_EQ(resolved.resolved_identity, expected.identity) << link.raw_source;
            EXPECT_EQ(resolved.resolved_section_ordinal, expected.section) << link.raw_source;
            ++statuses[expected.status];
            ++checked;
            const auto found = diagnostics.find({resolved.source_identity, resolved.link_ordinal});
            const bool has_diagnostic = expected.status == ResolutionStatus::unresolved ||
                                        expected.status == ResolutionStatus::ambiguous;
            // Checks both directions: a failed link must have a diagnostic, and a resolved or
            // external one must not. It is fatal because the checks below dereference the iterator
            // found.
            ASSERT_EQ(found != diagnostics.end(), has_diagnostic) << link.raw_source;
            if (expected.status == ResolutionStatus::ambiguous && !expected.identity) {
                EXPECT_EQ(found->second->candidate_identities, expected.candidates);
            }
            if (expected.status == ResolutionStatus::ambiguous && expected.identity) {
                EXPECT_EQ(found->second->candidate_section_ordinals, expected.sections);
            }
        }
    }
    EXPECT_EQ(position, memory.graph.links.size());
    // The generated memory reaches every outcome.
    EXPECT_GT(checked, 2000u);
    for (const auto status : {ResolutionStatus::resolved, ResolutionStatus::unresolved,
                              ResolutionStatus::ambiguous, ResolutionStatus::external}) {
        EXPECT_GT(statuses[status], 20u) << text_of(status);
    }

    // Built from the resolver's own links, whose outcomes were just compared with the scans, so a
    // difference from here on points at the cycle search.
    const Graph graph = scanned_dependency_graph(corpus, memory.graph.links);
    std::vector<std::vector<std::string>> reported;
    for (const GraphDiagnostic& diagnostic : memory.graph.diagnostics) {
        if (diagnostic.kind == GraphDiagnosticKind::dependency_cycle) {
            reported.push_back(diagnostic.candidate_identities);
            EXPECT_EQ(diagnostic.source_identity, diagnostic.candidate_identities.front());
        }
    }
    // Only the order of the cycles is evened out, as scanned_cycles returns them sorted. The
    // members within each cycle are left alone and must already be ascending.
    std::sort(reported.begin(), reported.end());
    const auto expected_cycles = scanned_cycles(graph);
    EXPECT_EQ(reported, expected_cycles);
    EXPECT_FALSE(expected_cycles.empty());
}

// The table the index build reads: the graph's links by position, and its problems as kinds and
// positions, the same problems as the graph's diagnostics.
TEST(RuleScans, TheLinkTableIsTheGraphByPosition) {
    const source::MemoryTree tree;
    write_memory(tree.root(), generate_memory({90, 40, 30, 16, 3}, 11));
    const LoadedMemory memory = load_memory(tree);
    const MemoryGraph& graph = memory.graph;

    const LinkTable table =
        resolve_link_table(memory.corpus, PackedLinks::of(memory.corpus.documents));
    ASSERT_EQ(table.outcomes.size(), graph.links.size());
    for (std::size_t i = 0; i < graph.links.size(); ++i) {
        const LinkOutcome& outcome = table.outcomes[i];
        EXPECT_EQ(outcome.status, graph.links[i].status);
        EXPECT_EQ(outcome.document == nullptr ? std::nullopt
                                              : std::optional(outcome.document->document.identity),
                  graph.links[i].resolved_identity);
        EXPECT_EQ(outcome.section, graph.links[i].resolved_section_ordinal);
    }

    using Problem = std::tuple<std::string, std::optional<std::uint64_t>, GraphDiagnosticKind>;
    std::vector<Problem> expected;
    for (const GraphDiagnostic& diagnostic : graph.diagnostics) {
        expected.emplace_back(diagnostic.source_identity, diagnostic.link_ordinal, diagnostic.kind);
        EXPECT_EQ(diagnostic.message, message_of(diagnostic.kind));
    }
    std::vector<Problem> kept;
    for (const GraphProblem& problem : table.problems) {
        const auto& document = memory.corpus.documents.at(problem.document).document;
        const bool cycle = problem.kind == GraphDiagnosticKind::dependency_cycle;
        // A cycle belongs to no single link, so the ordinal in its problem is dropped to match the
        // diagnostic, which has none.
        kept.emplace_back(document.identity,
                          cycle ? std::nullopt : std::optional(problem.link_ordinal), problem.kind);
        if (cycle) {  // the first document with the identity
            // Compares addresses, since documents can share an identity and an equal identity
            // would not show which of them was chosen.
            EXPECT_EQ(&document,
                      &std::find_if(memory.corpus.documents.begin(), memory.corpus.documents.end(),
                                    [&](const corpus::CorpusDocument& other) {
                                        return other.document.identity == document.identity;
                                    })
                           ->document);
        }
    }
    // The two lists may be ordered differently, so both are sorted. Repeated entries stay, so the
    // number of equal problems must agree as well.
    std::sort(expected.begin(), expected.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, expected);
    // The memory has problems of every kind.
    for (const GraphDiagnosticKind kind :
         {GraphDiagnosticKind::unresolved_document_target,
          GraphDiagnosticKind::ambiguous_document_target,
          GraphDiagnosticKind::unresolved_heading_target, GraphDiagnosticKind::self_dependency,
          GraphDiagnosticKind::dependency_cycle}) {
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [kind](const Problem& problem) {
            return std::get<2>(problem) == kind;
        })) << static_cast<int>(kind);
    }
}

// Graphs small enough for the pairwise test, of every density, with self-arcs and repeated
// arcs.
// A memory large enough to be resolved in runs on the worker pool gives the same outcomes, the
// same "depends-on" links and the same problems and diagnostics, in the same order, as one run on
// the calling thread; targets and heading indexes shared by many runs included.
TEST(RuleScans, RunsOnManyThreadsGiveWhatOneRunGives) {
    const source::MemoryTree tree;
    write_memory(tree.root(), generate_memory({500, 250, 250, 16, 3}, 5));
    const MemoryCorpus corpus = load_memory(tree).corpus;
    const PackedLinks links = PackedLinks::of(corpus.documents);
    // Without enough links both resolutions below could take the single run, and comparing them
    // would show nothing.
    ASSERT_GT(links.links(), std::size_t{16384});  // enough to be cut into runs
    const detail::DocumentTargets targets(corpus);

    using Outcome = std::tuple<ResolutionStatus, const CorpusDocument*, std::optional<std::uint64_t>>;
    using DependsOn = std::tuple<std::size_t, std::size_t, std::uint64_t, std::string_view,
                                 std::optional<std::string_view>>;
    using Problem = std::tuple<std::size_t, std::uint64_t, GraphDiagnosticKind>;
    // Holds the results as tuples, which compare member by member. The target and fragment of a
    // "depends-on" link are kept as views, so their text has to outlive the LinkResolution they
    // were read from.
    struct Seen {
        std::vector<Outcome> outcomes;
        std::vector<DependsOn> depends_on;
        std::vector<Problem> problems;
        std::vector<GraphDiagnostic> diagnostics;
    };
    const auto seen = [&](detail::Detail detail, std::size_t max_workers) {
        const detail::LinkResolution resolution =
            detail::resolve_links(corpus, links, targets, detail, max_workers);
        Seen result;
        for (const LinkOutcome& outcome : resolution.outcomes) {
            result.outcomes.emplace_back(outcome.status, outcome.document, outcome.section);
        }
        for (const detail::DependsOnLink& link : resolution.depends_on) {
            result.depends_on.emplace_back(link.document, link.outcome, link.ordinal, link.target,
                                           link.heading_fragment);
        }
        for (const GraphProblem& problem : resolution.problems) {
            result.problems.emplace_back(problem.document, problem.link_ordinal, problem.kind);
        }
        result.diagnostics = resolution.diagnostics;
        return result;
    };
    for (const detail::Detail detail : {detail::Detail::problems, detail::Detail::diagnostics}) {
        const Seen one = seen(detail, 1);
        // A worker limit of 0 stands for the run on many threads, against the limit of 1 above.
        const Seen many = seen(detail, 0);
        EXPECT_EQ(many.outcomes, one.outcomes);
        EXPECT_EQ(many.depends_on, one.depends_on);
        EXPECT_EQ(many.problems, one.problems);
        EXPECT_TRUE(many.diagnostics == one.diagnostics);
        // Equal results could also be equally empty, so the single run is held to one outcome for
        // each link and to some dependencies and problems. The last check accepts either list, as
        // the trouble may be recorded in one or the other depending on the detail asked for.
        EXPECT_EQ(one.outcomes.size(), links.links());
        EXPECT_FALSE(one.depends_on.empty());
        EXPECT_FALSE(one.problems.empty() && one.diagnostics.empty());
    }
}

TEST(RuleScans, ComponentSearchFindsTheMutuallyReachableGroups) {
    markdown::testing::Random random(3);
    const auto next = [&](std::size_t bound) {
        return static_cast<std::size_t>(random.below(bound));
    };
    for (int round = 0; round < 300; ++round) {
        const std::size_t nodes = 1 + next(24);
        // With bounds exclusive, 24 nodes get 0 to 71 arcs, while a single node gets at most 2,
        // both to itself.
        const std::size_t arcs = next(nodes * 3);
        detail::Adjacency adjacency(nodes);
        Graph graph;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < nodes; ++i) {
            // One letter per node, from 'A' to at most 'X', so that sorting by name and sorting by
            // index give the same order. The comparison at the end of the round depends on this.
            names.push_back(std::string(1, static_cast<char>('A' + i)));
            // Nodes without arcs need an entry as well, or reachable would throw on them.
            graph[names.back()];
        }
        for (std::size_t i = 0; i < arcs; ++i) {
            const std::size_t from = next(nodes);
            const std::size_t to = next(nodes);
            // The adjacency keeps repeated arcs while the set in graph merges them; the groups
            // must come out the same either way.
            adjacency[from].push_back(to);
            graph[names[from]].insert(names[to]);
        }
        std::vector<std::vector<std::string>> found;
        for (const auto& members : detail::cycles(adjacency)) {
            std::vector<std::string>& named = found.emplace_back();
            for (const std::size_t member : members) {
                named.push_back(names[member]);
            }
        }
        // Nothing is sorted first, so this also fixes the order of the search's result: members
        // ascending, and groups by their smallest member.
        EXPECT_EQ(found, scanned_cycles(graph)) << "round " << round;
    }
}

// Chains far longer than any call stack could follow recursively.
TEST(RuleScans, ComponentSearchNeedsNoRecursion) {
    const std::size_t length = 1000000;
    detail::Adjacency chain(length);
    // Links each node to the next and leaves the last without an arc, so nothing leads back and no
    // cycle may be found.
    for (std::size_t i = 0; i + 1 < length; ++i) {
        chain[i].push_back(i + 1);
    }
    EXPECT_TRUE(detail::cycles(chain).empty());
    // This one arc from the last node to the first turns the whole chain into a single component
    // of a million members.
    chain.back().push_back(0);
    const auto ring = detail::cycles(chain);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0].size(), length);
    EXPECT_EQ(ring[0].front(), 0u);
    EXPECT_EQ(ring[0].back(), length - 1);
}

}  // namespace
}  // namespace tovra::memory::graph
