#pragma once

#include <type_traits>
#include <utility>

#include "facts/program/fact_table.hpp"
#include "facts/program/once_slot.hpp"

namespace tovra::facts::program {

// The fact rows of one program, each slot extracted at most once, on first demand, and kept
// while the program lives. Concurrent first requests for a slot wait for one extraction; a slot
// whose extraction faulted stays empty and is extracted again on the next request. One member
// per line of TOVRA_FACT_SLOTS, named after the slot.
struct FactRowCache {
#define TOVRA_FACT_SLOT(slot, value, extractor) OnceSlot<value> slot;
    TOVRA_FACT_SLOTS(TOVRA_FACT_SLOT)
#undef TOVRA_FACT_SLOT
};

// Which part of a slot's value a family's rows are (the last column of TOVRA_FACT_FAMILIES).
namespace fact_parts {

struct whole {
    template <class Value>
    static const Value& of(const Value& value) noexcept {
        return value;
    }
};

struct first {
    template <class Value>
    static const auto& of(const Value& value) noexcept {
        return value.first;
    }
};

struct second {
    template <class Value>
    static const auto& of(const Value& value) noexcept {
        return value.second;
    }
};

// The rows type of a family whose rows are `Part` of the slot `Slot` (a OnceSlot).
template <class Part, class Slot>
using Rows =
    std::remove_cvref_t<decltype(Part::of(std::declval<const typename Slot::value_type&>()))>;

}  // namespace fact_parts

}  // namespace tovra::facts::program
