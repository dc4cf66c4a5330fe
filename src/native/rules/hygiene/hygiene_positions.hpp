#pragma once

#include <vector>

#include "facts/families/hygiene/models.hpp"
#include "native/rules/engine/rule_call.hpp"

// The hygiene rules that report one list of the program's hygiene facts: a position finding per
// element, in list order.
namespace tovra::native::rules::hygiene {

using facts::families::hygiene::HygieneRows;

// One of the position lists of the hygiene facts.
using HygieneList = std::vector<facts::positions::LinePosition> HygieneRows::*;

template <HygieneList list>
engine::RuleStatus hygiene_positions(const engine::RuleCall& call, engine::Findings& findings) {
    engine::append_location_faults(call.code, call.program.hygiene_rows().*list, findings);
    return {};
}

// TFH001: docstrings written over several lines or whose text holds a line break.
inline constexpr engine::RuleFunction multiline_docstrings =
    hygiene_positions<&HygieneRows::multiline_docstrings>;
// TFH003: `raise` of a generic built-in exception.
inline constexpr engine::RuleFunction generic_raises =
    hygiene_positions<&HygieneRows::generic_raises>;
// TFH004: `assert` statements.
inline constexpr engine::RuleFunction asserts = hygiene_positions<&HygieneRows::asserts>;
// TFH005: handlers of the bare Exception class that swallow it.
inline constexpr engine::RuleFunction swallowing_handlers =
    hygiene_positions<&HygieneRows::swallowing_handlers>;
// TFH007: string literals used in comparisons.
inline constexpr engine::RuleFunction comparison_strings =
    hygiene_positions<&HygieneRows::comparison_strings>;
// TFH008: number literals other than -1, 0 and 1 used in comparisons.
inline constexpr engine::RuleFunction comparison_numbers =
    hygiene_positions<&HygieneRows::comparison_numbers>;

}  // namespace tovra::native::rules::hygiene
