/*
 * Converts discovery problems into memory diagnostics, choosing code and advice by the number of
 * the problem's kind, and orders diagnostics for a report.
 */
#include "memory/engine/detail/reporting/diagnostics.hpp"

#include <algorithm>
#include <tuple>

#include "memory/engine/detail/reporting/diagnostic_codes.hpp"

namespace tovra::memory::engine::detail::reporting {

MemoryDiagnostic source_diagnostic(const source::DiscoveryDiagnostic& diagnostic) {
    const DiagnosticCode code = discovery_code(static_cast<std::uint8_t>(diagnostic.kind));
    return MemoryDiagnostic{std::nullopt,       std::nullopt, diagnostic.path,
                            diagnostic.message, code.code,    code.remediation};
}

void sort_diagnostics(std::vector<MemoryDiagnostic>& diagnostics) {
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const MemoryDiagnostic& a, const MemoryDiagnostic& b) {
                         return std::tie(a.path, a.line, a.column, a.code, a.message) <
                                std::tie(b.path, b.line, b.column, b.code, b.message);
                     });
}

}  // namespace tovra::memory::engine::detail::reporting
