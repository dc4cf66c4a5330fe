#include "memory/engine/detail/reporting/diagnostics.hpp"

#include <algorithm>
#include <tuple>

namespace tovra::memory::engine::detail::reporting {

void sort_diagnostics(std::vector<MemoryDiagnostic>& diagnostics) {
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const MemoryDiagnostic& a, const MemoryDiagnostic& b) {
                         return std::tie(a.path, a.line, a.column, a.code, a.message) <
                                std::tie(b.path, b.line, b.column, b.code, b.message);
                     });
}

}  // namespace tovra::memory::engine::detail::reporting
