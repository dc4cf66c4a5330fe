#pragma once

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"

namespace tovra::memory::engine::main {

// The documents linked to the ones the request's selector picks, and the links between them, read
// from the index at `database_path`: a breadth-first walk of the stored links in the request's
// direction, up to its depth and within its node and edge limits, with the links that close a
// cycle marked. The index is only read.
Result<MemoryGraphResult> query_memory_graph(const std::string& database_path,
                                             const MemoryGraphRequest& request);

}  // namespace tovra::memory::engine::main
