#pragma once

#include <vector>

#include "memory/engine/models.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::engine::detail::reporting {

// The diagnostic of a discovery problem: its path and message, the code of its kind, no line.
MemoryDiagnostic source_diagnostic(const source::DiscoveryDiagnostic& diagnostic);

// Sorts stably by path (bytes), line (absent first), column (absent first), code and message.
// Diagnostics equal in all five keep their order.
void sort_diagnostics(std::vector<MemoryDiagnostic>& diagnostics);

}  // namespace tovra::memory::engine::detail::reporting
