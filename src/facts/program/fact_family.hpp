#pragma once

#include <cstdint>

#include "facts/program/fact_table.hpp"

namespace tovra::facts::program {

// The code of a fact family: what the rule engine names when it asks a program for rows, one per
// line of TOVRA_FACT_FAMILIES, numbered from 0 in the order of the lines. No other code exists.
enum class FactFamily : std::uint8_t {
#define TOVRA_FACT_CODE(family, slot, part) family,
    TOVRA_FACT_FAMILIES(TOVRA_FACT_CODE)
#undef TOVRA_FACT_CODE
};

// The number of fact-family codes: the lines of TOVRA_FACT_FAMILIES.
inline constexpr std::uint8_t kFactFamilyCount = 0
#define TOVRA_FACT_COUNT(family, slot, part) +1
    TOVRA_FACT_FAMILIES(TOVRA_FACT_COUNT)
#undef TOVRA_FACT_COUNT
    ;

}  // namespace tovra::facts::program
