#pragma once

#include <array>
#include <cstdint>

#include "facts/program/fact_table.hpp"

namespace tovra::facts::program {

// The code of a fact family: what the rule engine names when it asks a program for rows, one per
// line of TOVRA_FACT_FAMILIES with the number of that line. No other code exists.
enum class FactFamily : std::uint8_t {
#define TOVRA_FACT_CODE(family, code, slot, part) family = code,
    TOVRA_FACT_FAMILIES(TOVRA_FACT_CODE)
#undef TOVRA_FACT_CODE
};

// The number of fact-family codes: the lines of TOVRA_FACT_FAMILIES.
inline constexpr std::uint8_t kFactFamilyCount = 0
#define TOVRA_FACT_COUNT(family, code, slot, part) +1
    TOVRA_FACT_FAMILIES(TOVRA_FACT_COUNT)
#undef TOVRA_FACT_COUNT
    ;

// The numbers of TOVRA_FACT_FAMILIES are 0 to kFactFamilyCount - 1, each once, so that a code can
// index an array of the families.
static_assert(
    [] {
        std::array<bool, kFactFamilyCount> seen{};
#define TOVRA_FACT_SEEN(family, code, slot, part) \
    if (code >= kFactFamilyCount || seen[code]) { \
        return false;                             \
    }                                             \
    seen[code] = true;
        TOVRA_FACT_FAMILIES(TOVRA_FACT_SEEN)
#undef TOVRA_FACT_SEEN
        return true;
    }(),
    "the fact-family numbers of TOVRA_FACT_FAMILIES run from 0, each once");

}  // namespace tovra::facts::program
