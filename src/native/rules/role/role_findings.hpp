#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "facts/positions/models.hpp"
#include "native/rules/engine/findings.hpp"
#include "native/rules/engine/rule_call.hpp"

// The findings the role rules build: at a position of the evaluated file, or at line 0 for the
// file as a whole, with or without a text; never a remediation or a path.
namespace tovra::native::rules::role {

inline engine::NativeFaultRow location_fault(std::string_view code, std::uint32_t line,
                                             std::uint32_t column,
                                             std::optional<std::string> message) {
    return {std::string(code), std::move(message), std::nullopt, std::nullopt, line, column};
}

// A finding with a text about the file as a whole (no position).
inline engine::NativeFaultRow file_fault(std::string_view code, std::string message) {
    return location_fault(code, 0, 0, std::move(message));
}

// Appends a finding with a text about the file of the call as a whole.
inline void report(const engine::RuleCall& call, std::string message, engine::Findings& findings) {
    findings.push_back(file_fault(call.code, std::move(message)));
}

// One position finding per position, in order.
inline engine::Findings location_rows(std::string_view code,
                                      std::span<const facts::positions::LinePosition> positions) {
    engine::Findings findings;
    engine::append_location_faults(code, positions, findings);
    return findings;
}

}  // namespace tovra::native::rules::role
