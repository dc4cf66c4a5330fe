#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memory/engine/detail/querying/read_only_connection.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"

namespace tovra::memory::engine::detail::querying::graphs {

inline constexpr std::uint64_t kMaximumDepth = 5;
inline constexpr std::uint64_t kMaximumNodes = 200;
inline constexpr std::uint64_t kMaximumEdges = 500;

// Refuses a blank selector and limits outside their ranges, in that order.
Result<void> validate(const MemoryGraphRequest& request);

// Marks every edge whose resolved document leads back to its source along the resolved edges of
// the list (a self-link included).
void mark_cycles(std::vector<MemoryGraphEdge>& edges);

// Answers the request from the index at `database_path`: validates it, loads the documents and
// the links, picks the roots, walks, marks cycles and sorts nodes by identity and edges by
// (source, ordinal).
Result<MemoryGraphResult> run(const std::string& database_path, const MemoryGraphRequest& request,
                              Clock::time_point deadline);

}  // namespace tovra::memory::engine::detail::querying::graphs
