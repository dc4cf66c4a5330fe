#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::native::rules::engine {

// One finding of a rule. A finding about a file as a whole stands at line 1, column 0; a finding
// at line 0 has no position at all, whatever its column says.
struct NativeFaultRow {
    std::string code;
    std::optional<std::string> message;
    std::optional<std::string> remediation;
    // The file the finding is about, when it is not a position in the evaluated file.
    std::optional<std::string> path;
    std::uint32_t line = 0;    // 1-based; 0 for no position
    std::uint32_t column = 0;  // 0-based, in bytes (in characters for comment positions)

    bool has_position() const noexcept { return line != 0; }

    friend bool operator==(const NativeFaultRow&, const NativeFaultRow&) = default;
};

// The findings of one request, grouped by rule code in the order the codes were given.
using Findings = std::vector<NativeFaultRow>;

// A finding that names only the rule and a position of the evaluated file.
inline NativeFaultRow location_fault(std::string_view code, std::uint32_t line,
                                     std::uint32_t column) {
    return NativeFaultRow{std::string(code), std::nullopt, std::nullopt, std::nullopt, line,
                          column};
}

// One position finding per row, in row order; each row has a `line` and a `column`.
template <class Rows>
void append_location_faults(std::string_view code, const Rows& rows, Findings& findings) {
    for (const auto& row : rows) {
        findings.push_back(location_fault(code, row.line, row.column));
    }
}

// A finding with a message at a position of the evaluated file.
inline NativeFaultRow message_fault(std::string_view code, std::string message,
                                    std::uint32_t line, std::uint32_t column) {
    return NativeFaultRow{std::string(code), std::move(message), std::nullopt, std::nullopt, line,
                          column};
}

}  // namespace tovra::native::rules::engine
