/*
 * Translates the fact-family names of the catalogue into enum values and extracts the families
 * that a set of rule codes needs. A compile-time check proves that each catalogue name is mapped,
 * which lets the per-row table be built without handling unknown names. Extraction then walks that
 * table in catalogue order for the selected rows.
 */
#include "native/catalogue/fact_family_names.hpp"

#include <array>
#include <bitset>
#include <utility>
#include <vector>

#include "native/catalogue/rule_catalogue.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::native::catalogue {
namespace {

using facts::program::FactFamily;

// The names the catalogue's lines use, and the family each forces.
constexpr std::pair<std::string_view, FactFamily> kFactFamilyNames[] = {
    {"annotations", FactFamily::annotation},
    {"comments", FactFamily::comment},
    {"assignment_references", FactFamily::assignment_reference},
    {"class_declarations", FactFamily::class_declaration},
    {"comparisons", FactFamily::comparison},
    {"function_contracts", FactFamily::contract},
    {"function_conditionals", FactFamily::control_flow},
    {"complex_comprehensions", FactFamily::control_flow},
    {"dataclasses", FactFamily::dataclass},
    {"module_declarations", FactFamily::declaration},
    {"functions", FactFamily::function},
    {"hygiene", FactFamily::hygiene},
    {"local_call_edges", FactFamily::local_call_edge},
    {"named_calls", FactFamily::named_call},
    {"outer_state_mutations", FactFamily::outer_state_mutation},
    {"parameter_mutation_occurrences", FactFamily::parameter_mutation_occurrence},
    {"parameter_mutations", FactFamily::parameter_mutation},
    {"project_calls", FactFamily::project},
    {"project_functions", FactFamily::project},
    {"references", FactFamily::reference},
    {"test_functions", FactFamily::test_function},
    {"test_module", FactFamily::test_module},
};

// A linear scan, constexpr so that the static_assert below can run it at build time.
constexpr std::optional<FactFamily> family_named(std::string_view name) noexcept {
    for (const auto& [known, family] : kFactFamilyNames) {
        if (known == name) {
            return family;
        }
    }
    return std::nullopt;
}

// A name of a catalogue line that is not in the map would force nothing, so it does not build.
constexpr bool every_catalogue_name_known() noexcept {
    for (const RuleEntry& entry : RULE_FACT_FAMILIES) {
        for (const std::string_view name : entry.fact_families) {
            if (!family_named(name)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(every_catalogue_name_known(), "every fact-family name of the catalogue is mapped");

}  // namespace

std::optional<FactFamily> fact_family_code(std::string_view name) noexcept {
    return family_named(name);
}

namespace {

// The families each catalogue row forces, in the row's order. Worked out once.
using ForcedByRow = std::array<std::vector<FactFamily>, kRuleCount>;

// The dereference relies on the static_assert above: without it, an unmapped name would be an
// empty optional here. Two names of one family in the same row put that family in the row twice.
ForcedByRow forced_by_row() {
    ForcedByRow table;
    for (std::size_t i = 0; i < kRuleCount; ++i) {
        for (const std::string_view name : RULE_FACT_FAMILIES[i].fact_families) {
            table[i].push_back(*family_named(name));
        }
    }
    return table;
}

}  // namespace

void force_fact_families(const facts::program::ProgramHandle& program,
                         std::span<const std::string> codes) {
    // Built on the first call, with initialisation that is safe across threads, and only read
    // afterwards.
    static const ForcedByRow forced = forced_by_row();
    // Marking rows in a bitset removes duplicate codes and replaces the caller's order with the
    // catalogue's: codes at rows 5, 2 and 5 give row 2, then row 5.
    std::bitset<kRuleCount> selected;
    for (const auto& code : codes) {
        if (const RuleEntry* entry = find_rule(code)) {
            selected.set(catalogue_index(*entry));
        }
    }
    for (std::size_t i = 0; i < kRuleCount; ++i) {
        if (!selected.test(i)) {
            continue;
        }
        // Duplicates are removed by row, not by family, so a family listed by two selected rows is
        // requested from the program once for each.
        for (const FactFamily family : forced[i]) {
            platform::interruption::stop_if_requested();  // between the families of a long call
            program.extract_rows(family);
        }
    }
}

}  // namespace tovra::native::catalogue
