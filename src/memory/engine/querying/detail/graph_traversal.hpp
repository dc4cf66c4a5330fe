#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memory/engine/models.hpp"
#include "memory/engine/querying/detail/graph_loading.hpp"

namespace tovra::memory::engine::querying::detail {

// The links of the tables looked up by the identity they start from and by the identity they
// were resolved to. The tables must outlive it.
class LinkIndex {
  public:
    explicit LinkIndex(const GraphTables& tables);

    // The positions of the links to consider at the document, in (document identity, ordinal)
    // order: outbound, the links it authors, whatever their status; inbound, the resolved links
    // that point at it; both, either.
    std::vector<std::uint32_t> candidate_links(std::uint32_t identity,
                                               MemoryGraphDirection direction) const;

  private:
    std::vector<std::vector<std::uint32_t>> outbound_;  // by identity number
    std::vector<std::vector<std::uint32_t>> inbound_;
};

// The node of a document met at `depth` link steps from the nearest root.
MemoryGraphNode graph_node(const GraphDocumentRow& document, std::uint64_t depth, bool is_root);

// Walks the links breadth-first from the roots (identities of documents), up to the request's
// depth and within its node and edge limits, and returns the nodes and edges met in walk order
// (roots first) with the limit flags; `roots` and `match_kind` are left to the caller. Every
// candidate link of an expanded document becomes an edge (once) while the edge limit allows;
// only resolved links lead to further documents. Without `include_archived`, archived
// documents are listed but not expanded.
MemoryGraphResult traverse(const GraphTables& tables, const std::vector<std::string>& roots,
                           const MemoryGraphRequest& request);

}  // namespace tovra::memory::engine::querying::detail
