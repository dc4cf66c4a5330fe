#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "memory/markdown/types.hpp"

namespace tovra::memory::markdown::detail {

// What a heading that opens with a phase word says: "Milestone M3 - Beta launch" is a milestone
// with key "M3" and title "Beta launch".
struct PhaseHeading {
    SemanticKind kind = SemanticKind::phase;
    std::optional<std::string> phase_key;    // ASCII letters and digits, at least one digit, <= 8
    std::optional<std::string> phase_title;  // present only with a key
};

// The phase reading of a heading's text, or nothing when its first word (stripped of
// non-alphanumerics) is not "phase", "stage", "milestone" or "checkpoint" in any ASCII case.
std::optional<PhaseHeading> read_phase_heading(std::string_view heading_text);

}  // namespace tovra::memory::markdown::detail
