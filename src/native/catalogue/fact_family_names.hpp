#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "facts/program/fact_family.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::native::catalogue {

// The fact family that a catalogue name forces, or nothing for a name outside the map. Two pairs
// of names force the same family: function_conditionals and complex_comprehensions (control
// flow), project_calls and project_functions (project calls and functions).
std::optional<facts::program::FactFamily> fact_family_code(std::string_view name) noexcept;

// Extracts, on the program, the fact families that the catalogue lists for the codes: the rows
// of the selected codes in catalogue order, each row's families in order. Codes outside the
// catalogue force nothing, nor does a code listed twice force anything twice.
void force_fact_families(const facts::program::ProgramHandle& program,
                         std::span<const std::string> codes);

}  // namespace tovra::native::catalogue
