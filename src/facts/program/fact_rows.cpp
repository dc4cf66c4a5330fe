// The fact families of a program, as TOVRA_FACT_SLOTS and TOVRA_FACT_FAMILIES list them: how each
// slot is filled, the accessor of each family, and which slot each family code names.
#include <stdexcept>
#include <string>

#include "facts/program/program_handle.hpp"

namespace tovra::facts::program {
namespace {

// `fill_<slot>(data)`: the slot's value, extracted unless it is there already.
#define TOVRA_FACT_SLOT(slot, value, extractor)                          \
    const value& fill_##slot(const ProgramData& data) {                  \
        return data.cache.slot.get([&data] { return extractor(data); }); \
    }
TOVRA_FACT_SLOTS(TOVRA_FACT_SLOT)
#undef TOVRA_FACT_SLOT

}  // namespace

#define TOVRA_FACT_ACCESSOR(family, slot, part)                             \
    const fact_parts::Rows<fact_parts::part, decltype(FactRowCache::slot)>& \
        ProgramHandle::family##_rows() const {                              \
        return fact_parts::part::of(fill_##slot(*data_));                   \
    }
TOVRA_FACT_FAMILIES(TOVRA_FACT_ACCESSOR)
#undef TOVRA_FACT_ACCESSOR

void ProgramHandle::extract_rows(FactFamily family) const {
    switch (family) {
#define TOVRA_FACT_CASE(family, slot, part) \
    case FactFamily::family:                \
        family##_rows();                    \
        return;
        TOVRA_FACT_FAMILIES(TOVRA_FACT_CASE)
#undef TOVRA_FACT_CASE
        default:
            // A number that is no family's code.
            break;
    }
    throw std::logic_error("no extractor for fact family " +
                           std::to_string(static_cast<unsigned>(family)));
}

}  // namespace tovra::facts::program
