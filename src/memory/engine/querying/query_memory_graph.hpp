#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/engine/interruption.hpp"
#include "memory/engine/models.hpp"
#include "memory/engine/reading/read_only_connection.hpp"

namespace tovra::memory::engine::querying {

inline constexpr std::uint64_t kMaximumDepth = 5;
inline constexpr std::uint64_t kMaximumNodes = 200;
inline constexpr std::uint64_t kMaximumEdges = 500;

// Refuses a blank selector and limits outside their ranges, in that order.
Result<void> validate(const MemoryGraphRequest& request);

// Marks every edge whose resolved document leads back to its source along the resolved edges of
// the list (a self-link included).
void mark_cycles(std::vector<MemoryGraphEdge>& edges);

// The documents linked to the ones the request's selector picks, and the links between them, read
// from the index at `database_path`: the request is validated, the documents and the links are
// loaded, the roots picked, and the stored links walked breadth-first in the request's direction,
// up to its depth and within its node and edge limits. Edges that close a cycle are marked; nodes
// come sorted by identity and edges by (source, ordinal). The index is only read.
Result<MemoryGraphResult> query_memory_graph(const std::string& database_path,
                                             const MemoryGraphRequest& request,
                                             const reading::ReadControl& control);

// The same within the time limit of a read; the interruption check may end it earlier.
Result<MemoryGraphResult> query_memory_graph(const std::string& database_path,
                                             const MemoryGraphRequest& request,
                                             const Interruption& interrupted = {});

}  // namespace tovra::memory::engine::querying
