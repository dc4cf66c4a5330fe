#pragma once

#include <cstdint>

namespace tovra::facts::program {

// The code of a fact family: what the rule engine names when it asks a program for rows. No
// other code exists.
enum class FactFamily : std::uint8_t {
    annotation = 0,
    comment = 1,
    assignment_reference = 2,
    class_declaration = 3,
    comparison = 4,
    contract = 5,
    control_flow = 6,
    dataclass = 7,
    declaration = 8,
    function = 9,
    hygiene = 10,
    local_call_edge = 11,
    named_call = 12,
    outer_state_mutation = 13,
    parameter_mutation_occurrence = 14,
    parameter_mutation = 15,
    project = 16,
    reference = 17,
    test_function = 18,
    test_module = 19,
};

inline constexpr std::uint8_t kFactFamilyCount = 20;

}  // namespace tovra::facts::program
