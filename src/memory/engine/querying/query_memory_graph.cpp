/*
 * Answers a graph request by loading the documents and links into memory and walking them there.
 * `query_memory_graph` validates the request, locates and loads the tables, resolves the selector
 * to roots, lets `traverse` collect nodes and edges, then marks cycles and sorts. Any failure ends
 * the sequence and is passed on. Reaching a node limit is not a failure: the result is cut and
 * flagged.
 */
#include "memory/engine/querying/query_memory_graph.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "memory/engine/querying/detail/graph_loading.hpp"
#include "memory/engine/querying/detail/graph_roots.hpp"
#include "memory/engine/querying/detail/graph_traversal.hpp"
#include "memory/engine/reading/index_access.hpp"
#include "platform/text/unicode.hpp"

namespace tovra::memory::engine::querying {
namespace {

using detail::GraphTables;
using detail::load_graph_tables;
using detail::resolve_roots;
using detail::traverse;

// Both ends are allowed and zero is refused. A depth of 6 gives "depth 6 is invalid; expected
// 1..=5".
Result<void> check_limit(std::string_view label, std::uint64_t value, std::uint64_t maximum) {
    if (value >= 1 && value <= maximum) {
        return {};
    }
    return failure(
        MemoryIndexError::graph_query(std::string(label) + " " + std::to_string(value) +
                                      " is invalid; expected 1..=" + std::to_string(maximum)));
}

// Whether a walk along `adjacency` from `start` reaches `source`.
bool reaches(const std::map<std::string_view, std::vector<std::string_view>>& adjacency,
             std::string_view start, std::string_view source) {
    // An explicit stack is used in place of recursion, so a long chain of links cannot exhaust the
    // call stack.
    std::vector<std::string_view> stack{start};
    std::unordered_set<std::string_view> seen;
    while (!stack.empty()) {
        const std::string_view identity = stack.back();
        stack.pop_back();
        // Tested before anything is followed, so a self-link, where `start` equals `source`,
        // succeeds at once even with an empty adjacency.
        if (identity == source) {
            return true;
        }
        // An identity can be pushed several times before it is visited. Skipping those already
        // seen keeps the walk finite when the links form a loop that does not contain `source`.
        if (!seen.insert(identity).second) {
            continue;
        }
        if (const auto next = adjacency.find(identity); next != adjacency.end()) {
            stack.insert(stack.end(), next->second.begin(), next->second.end());
        }
    }
    return false;
}

// Gives the result an order that does not depend on the direction or course of the walk. Entries
// with equal keys keep the order in which the walk found them.
void sort_result(MemoryGraphResult& result) {
    std::stable_sort(
        result.nodes.begin(), result.nodes.end(),
        [](const MemoryGraphNode& a, const MemoryGraphNode& b) { return a.identity < b.identity; });
    std::stable_sort(result.edges.begin(), result.edges.end(),
                     [](const MemoryGraphEdge& a, const MemoryGraphEdge& b) {
                         return std::tie(a.source_identity, a.ordinal) <
                                std::tie(b.source_identity, b.ordinal);
                     });
}

// The two tables a walk reads, from the index that the URI opens.
Result<GraphTables> load_tables(const std::string& uri,
                                const std::vector<MemoryGraphRelationship>& relationships,
                                const reading::ReadControl& control) {
    auto opened = reading::open_index(uri, "open read-only memory index", control);
    if (!opened) {
        return failure(std::move(opened).error());
    }
    // The connection belongs to `opened` and ends with this function; picking the roots and
    // walking need only the loaded tables.
    return load_graph_tables(opened.value().connection(), relationships);
}

}  // namespace

Result<void> validate(const MemoryGraphRequest& request) {
    // Trimming serves only this test; the selector itself is passed on with its white space.
    if (platform::text::trim(request.selector).empty()) {
        return failure(MemoryIndexError::graph_query("document or pattern must not be empty"));
    }
    if (auto valid = check_limit("depth", request.depth, kMaximumDepth); !valid) {
        return valid;
    }
    if (auto valid = check_limit("max nodes", request.max_nodes, kMaximumNodes); !valid) {
        return valid;
    }
    return check_limit("max edges", request.max_edges, kMaximumEdges);
}

void mark_cycles(std::vector<MemoryGraphEdge>& edges) {
    // The views point into the strings of `edges`, so the list must not be resized or its
    // identities changed while this map is in use. The second loop writes only `on_cycle`.
    std::map<std::string_view, std::vector<std::string_view>> adjacency;
    for (const MemoryGraphEdge& edge : edges) {
        if (edge.resolution_status == "resolved" && edge.resolved_document_identity) {
            adjacency[edge.source_identity].push_back(*edge.resolved_document_identity);
        }
    }
    for (MemoryGraphEdge& edge : edges) {
        // The walk starts at the edge's target and looks for its source. With A to B, B to C, C to
        // A and D to A, the first three are marked; D to A is not, because nothing leads from A
        // back to D.
        edge.on_cycle = edge.resolved_document_identity &&
                        reaches(adjacency, *edge.resolved_document_identity, edge.source_identity);
    }
}

Result<MemoryGraphResult> query_memory_graph(const std::string& database_path,
                                             const MemoryGraphRequest& request,
                                             const reading::ReadControl& control) {
    // Checked before the index is touched, so a bad request is reported even when the database
    // cannot be found.
    if (auto valid = validate(request); !valid) {
        return failure(std::move(valid).error());
    }
    auto access = reading::IndexAccess::locate(database_path);
    if (!access) {
        return failure(std::move(access).error());
    }
    auto tables = reading::read_index(access.value(), [&](const std::string& uri) {
        return load_tables(uri, request.relationships, control);
    });
    if (!tables) {
        return failure(std::move(tables).error());
    }
    auto matched =
        resolve_roots(tables.value().documents, request.selector, request.include_archived);
    if (!matched) {
        return failure(std::move(matched).error());
    }
    std::vector<std::string>& roots = matched.value().identities;
    // Has to be noted before the list is cut. With three roots and a limit of 2, the first two are
    // kept and the flag records that one was dropped.
    const bool too_many_roots = roots.size() > request.max_nodes;
    // The minimum matters: resizing straight to `max_nodes` would pad a shorter list with empty
    // identities.
    roots.resize(std::min<std::size_t>(roots.size(), request.max_nodes));
    // `roots` refers into `matched` and is moved into the result below, so the walk has to come
    // first.
    MemoryGraphResult result = traverse(tables.value(), roots, request);
    result.match_kind = std::move(matched.value().match_kind);
    result.roots = std::move(roots);
    result.node_limit_reached = result.node_limit_reached || too_many_roots;
    // Only edges the walk returned are considered. A cycle whose closing link was left out by the
    // depth or a limit is therefore not marked.
    mark_cycles(result.edges);
    sort_result(result);
    return result;
}

Result<MemoryGraphResult> query_memory_graph(const std::string& database_path,
                                             const MemoryGraphRequest& request,
                                             const Interruption& interrupted) {
    return query_memory_graph(database_path, request, reading::read_control(interrupted));
}

}  // namespace tovra::memory::engine::querying
