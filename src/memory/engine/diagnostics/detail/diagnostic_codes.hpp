#pragma once

#include <cstdint>
#include <string_view>

namespace tovra::memory::engine::diagnostics::detail {

// The public code of a diagnostic and the fixed advice that goes with it.
struct DiagnosticCode {
    std::string_view code;
    std::string_view remediation;
};

// The code of a discovery diagnostic kind (0 to 15), of a corpus diagnostic kind (0 to 5) and of
// a graph diagnostic kind (0 to 5). A kind outside its range has no code: the empty code.
DiagnosticCode discovery_code(std::uint8_t kind) noexcept;
DiagnosticCode corpus_code(std::uint8_t kind) noexcept;
DiagnosticCode graph_code(std::uint8_t kind) noexcept;

}  // namespace tovra::memory::engine::diagnostics::detail
