#pragma once

#include <vector>

#include "memory/engine/models.hpp"

namespace tovra::memory::engine::detail::reporting {

// Sorts stably by path (bytes), line (absent first), column (absent first), code and message.
// Diagnostics equal in all five keep their order.
void sort_diagnostics(std::vector<MemoryDiagnostic>& diagnostics);

}  // namespace tovra::memory::engine::detail::reporting
