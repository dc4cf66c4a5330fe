/*
 * Walks the links between numbered documents breadth-first and collects nodes and edges. LinkIndex
 * first groups link positions by both of their ends; Traversal then queues the roots, takes
 * identities from the front of the queue, and lets `follow` turn each candidate link into an edge
 * and possibly a further node. Marks on visited documents and recorded link keys keep either from
 * being listed twice, which also makes cycles end. Reaching a limit sets a flag and turns away
 * further entries, but the queue is still worked off. The calls must come in the order start, run,
 * finish.
 */
#include "memory/engine/querying/detail/graph_traversal.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

namespace tovra::memory::engine::querying::detail {
namespace {

constexpr std::string_view kActiveState = "active";
constexpr std::string_view kResolved = "resolved";

// The working state of one walk.
class Traversal {
  public:
    // `tables` and `request` are kept by reference and must outlive the walk. The visited marks
    // cover all numbered identities, including those without a document.
    Traversal(const GraphTables& tables, const MemoryGraphRequest& request)
        : tables_(tables),
          links_(tables),
          request_(request),
          visited_(tables.identities.size(), false) {}

    void start(const std::vector<std::string>& roots) {
        for (const std::string& root : roots) {
            const auto number = tables_.identities.find(root);
            // Skips a root that is unknown, has no document or was already given, so a repeated
            // root yields one node.
            if (!number || !is_document(*number) || visited_[*number]) {
                continue;
            }
            visited_[*number] = true;
            result_.nodes.push_back(graph_node(tables_.documents[*number], 0, true));
            queue_.emplace_back(*number, 0);
        }
    }

    void run() {
        while (!queue_.empty()) {
            const auto [identity, depth] = queue_.front();
            queue_.pop_front();
            // A depth of 0 lists just the roots; with 1, their neighbours are listed but not
            // expanded. The second test matters for roots, which are queued even when archived,
            // while `follow` queues only what can be expanded.
            if (depth >= request_.depth || !expandable(identity)) {
                continue;
            }
            for (const std::uint32_t position :
                 links_.candidate_links(identity, request_.direction)) {
                follow(tables_.links[position], identity, depth);
            }
        }
    }

    // Moves the result out, so the walk cannot be used afterwards; the && makes the caller say so
    // with std::move.
    MemoryGraphResult finish() && { return std::move(result_); }

  private:
    // Documents are numbered before all other identities, so a number below their count is also a
    // valid position in the documents.
    bool is_document(std::uint32_t identity) const { return identity < tables_.documents.size(); }

    bool is_active(std::uint32_t identity) const {
        return is_document(identity) && tables_.documents[identity].archive_state == kActiveState;
    }

    bool expandable(std::uint32_t identity) const {
        return request_.include_archived || is_active(identity);
    }

    // The document at the other end of a link met at `identity`, if the walk may go there.
    std::optional<std::uint32_t> neighbour(const GraphLinkRow& link, std::uint32_t identity) const {
        if (link.resolution_status != kResolved) {
            return std::nullopt;
        }
        // A link from A to B leads to B when met at A and to A when met at B, provided the
        // direction allows it. A link from a document to itself gives that same document, which is
        // already visited.
        if (link.source == identity && request_.direction != MemoryGraphDirection::inbound) {
            return link.resolved;
        }
        if (link.resolved == identity && request_.direction != MemoryGraphDirection::outbound) {
            return link.source;
        }
        return std::nullopt;
    }

    MemoryGraphEdge edge(const GraphLinkRow& link) const {
        std::optional<std::string> resolved;
        if (link.resolved) {
            resolved.emplace(tables_.identities.text(*link.resolved));
        }
        return MemoryGraphEdge{std::string(tables_.identities.text(link.source)),
                               link.ordinal,
                               link.relationship,
                               link.target,
                               link.resolution_status,
                               std::move(resolved),
                               false};
    }

    void follow(const GraphLinkRow& link, std::uint32_t identity, std::uint64_t depth) {
        const std::pair key(link.source, link.ordinal);
        // With both directions, a link can be met from each of its ends. This test precedes the
        // limit so that a repeat does not count as turned away: with a limit of one edge and a
        // single link from A to B, the second meeting at B leaves the flag unset.
        if (edge_keys_.count(key) != 0) {
            return;
        }
        // The flag means that an edge was left out; a walk that ends with exactly `max_edges`
        // edges does not set it.
        if (result_.edges.size() >= request_.max_edges) {
            result_.edge_limit_reached = true;
            return;
        }
        edge_keys_.insert(key);
        // The edge is recorded before its far end is considered, so an edge may name a document
        // that is not among the nodes.
        result_.edges.push_back(edge(link));
        const auto next = neighbour(link, identity);
        if (!next || visited_[*next]) {
            return;
        }
        if (result_.nodes.size() >= request_.max_nodes) {
            result_.node_limit_reached = true;
            return;
        }
        if (!is_document(*next)) {
            return;
        }
        // Marking happens on listing and not on leaving the queue, so a second link to the same
        // document cannot list it again. As the queue is first in, first out, the first meeting
        // also has the smallest depth.
        visited_[*next] = true;
        result_.nodes.push_back(graph_node(tables_.documents[*next], depth + 1, false));
        if (expandable(*next)) {
            queue_.emplace_back(*next, depth + 1);
        }
    }

    const GraphTables& tables_;
    const LinkIndex links_;
    const MemoryGraphRequest& request_;
    std::vector<bool> visited_;  // by identity number
    std::deque<std::pair<std::uint32_t, std::uint64_t>> queue_;
    std::set<std::pair<std::uint32_t, std::uint64_t>> edge_keys_;
    MemoryGraphResult result_;
};

}  // namespace

LinkIndex::LinkIndex(const GraphTables& tables)
    : outbound_(tables.identities.size()), inbound_(tables.identities.size()) {
    // Positions are added in ascending order, so each list is sorted; the merge in candidate_links
    // relies on that.
    for (std::uint32_t position = 0; position < tables.links.size(); ++position) {
        const GraphLinkRow& link = tables.links[position];
        outbound_[link.source].push_back(position);
        if (link.resolution_status == kResolved && link.resolved) {
            inbound_[*link.resolved].push_back(position);
        }
    }
}

// `identity` indexes the lists unchecked, so it must be a number from the same tables.
std::vector<std::uint32_t> LinkIndex::candidate_links(std::uint32_t identity,
                                                      MemoryGraphDirection direction) const {
    switch (direction) {
        case MemoryGraphDirection::outbound:
            return outbound_[identity];
        case MemoryGraphDirection::inbound:
            return inbound_[identity];
        case MemoryGraphDirection::both:
            break;
    }
    const auto& outgoing = outbound_[identity];
    const auto& incoming = inbound_[identity];
    std::vector<std::uint32_t> merged;
    merged.reserve(outgoing.size() + incoming.size());
    // A link from a document to itself is in both lists, and the union keeps it once: outgoing 2,
    // 5 and incoming 1, 5 give 1, 2, 5.
    std::set_union(outgoing.begin(), outgoing.end(), incoming.begin(), incoming.end(),
                   std::back_inserter(merged));
    return merged;
}

MemoryGraphNode graph_node(const GraphDocumentRow& document, std::uint64_t depth, bool is_root) {
    return MemoryGraphNode{document.identity,
                           document.artifact_kind,
                           document.archive_state,
                           document.repository_relative_path,
                           document.basename,
                           document.slug,
                           document.title,
                           depth,
                           is_root};
}

MemoryGraphResult traverse(const GraphTables& tables, const std::vector<std::string>& roots,
                           const MemoryGraphRequest& request) {
    Traversal traversal(tables, request);
    traversal.start(roots);
    traversal.run();
    return std::move(traversal).finish();
}

}  // namespace tovra::memory::engine::querying::detail
