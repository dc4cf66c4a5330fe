/*
 * Checks the table that links a rule code to its fact families and options, and the lookups built
 * on it. The first tests walk RULE_FACT_FAMILIES itself and then try near misses, so both a lost
 * entry and a too generous match show up. The later ones follow the family names of an entry to
 * FactFamily values, and from there to the caches that force_fact_families fills on a parsed
 * program.
 */
#include "native/catalogue/rule_catalogue.hpp"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "native/catalogue/fact_family_names.hpp"
#include "native/rules/support/programs.hpp"

namespace tovra::native::catalogue {
namespace {

using facts::program::FactFamily;

TEST(RuleCatalogue, EveryLineIsFoundByItsCodeAndNamesKnownFactFamilies) {
    // Taken by reference because the checks below compare addresses: a copy would not have the
    // address of the table's own entry. Two entries with the same code would fail too, since
    // find_rule can return just one of them.
    for (const auto& entry : RULE_FACT_FAMILIES) {
        EXPECT_EQ(find_rule(entry.code), &entry);
        EXPECT_EQ(&RULE_FACT_FAMILIES[catalogue_index(entry)], &entry);
        for (const std::string_view name : entry.fact_families) {
            EXPECT_TRUE(fact_family_code(name)) << entry.code << " " << name;
        }
        for (const std::string_view option : entry.options) {
            EXPECT_TRUE(declares_option(entry.code, option)) << entry.code << " " << option;
        }
    }
}

TEST(RuleCatalogue, LookupIsExact) {
    // The explicit lengths matter. Built from the literal alone, a view ends at the first NUL,
    // which would turn the TFA001 text into a valid code and the one after it into an empty text.
    for (const std::string_view code :
         {std::string_view(""), std::string_view("TFA00"), std::string_view("TFA0010"),
          std::string_view("tfa001"), std::string_view("TFA001 "), std::string_view(" TFA001"),
          std::string_view("TFA003"), std::string_view("TFX001"), std::string_view("TFH010"),
          std::string_view("TFH000"), std::string_view("TPDG005"), std::string_view("TPDG006"),
          std::string_view("TPDG000"), std::string_view("TPDG999"), std::string_view("TPDG01"),
          std::string_view("TPDG0240"), std::string_view("tpdg015"), std::string_view("TPDX015"),
          std::string_view("TPDG-15"), std::string_view("TPDG1 5"),
          // A NUL byte is a byte like any other; texts longer than every code find nothing.
          std::string_view("TFA001\0", 7), std::string_view("\0TFA001", 7),
          std::string_view("TPDG015\0", 8)}) {
        EXPECT_EQ(find_rule(code), nullptr) << '"' << code << '"';
    }
    for (const std::string_view code : {"TFA001", "TPDG015", "TPDG024"}) {
        // Must be an ASSERT, as the next line reads through the pointer.
        ASSERT_NE(find_rule(code), nullptr) << code;
        EXPECT_EQ(find_rule(code)->code, code);
    }
    // The view covers seven characters of TPDG0150, and the byte after it is 0 rather than a NUL.
    // A lookup that ignored the view's length and read on would miss TPDG015.
    EXPECT_EQ(find_rule(std::string_view("TPDG0150").substr(0, 7))->code, "TPDG015");
}

TEST(RuleCatalogue, OnlyTheLoaderBoundariesOptionIsDeclared) {
    EXPECT_TRUE(declares_option("TPDG024", "approved_loader_boundaries"));
    EXPECT_FALSE(declares_option("TPDG024", "approved_loader_boundary"));
    // An option belongs to its code: the name that TPDG024 declares is refused for TPDG013.
    EXPECT_FALSE(declares_option("TPDG013", "approved_loader_boundaries"));
    EXPECT_FALSE(declares_option("TFA001", ""));
}

TEST(FactFamilyNames, EachNameForcesTheFamilyOfItsCode) {
    using F = FactFamily;
    // Several names may lead to one family: function_conditionals and complex_comprehensions both
    // give control_flow, project_calls and project_functions both give project.
    const std::map<std::string, FactFamily> names = {
        {"annotations", F::annotation},
        {"comments", F::comment},
        {"assignment_references", F::assignment_reference},
        {"class_declarations", F::class_declaration},
        {"comparisons", F::comparison},
        {"function_contracts", F::contract},
        {"function_conditionals", F::control_flow},
        {"complex_comprehensions", F::control_flow},
        {"dataclasses", F::dataclass},
        {"module_declarations", F::declaration},
        {"functions", F::function},
        {"hygiene", F::hygiene},
        {"local_call_edges", F::local_call_edge},
        {"named_calls", F::named_call},
        {"outer_state_mutations", F::outer_state_mutation},
        {"parameter_mutation_occurrences", F::parameter_mutation_occurrence},
        {"parameter_mutations", F::parameter_mutation},
        {"project_calls", F::project},
        {"project_functions", F::project},
        {"references", F::reference},
        {"test_functions", F::test_function},
        {"test_module", F::test_module},
    };
    for (const auto& [name, expected] : names) {
        const auto family = fact_family_code(name);
        ASSERT_TRUE(family) << name;
        EXPECT_EQ(*family, expected) << name;
    }
    // A spelling taken from FactFamily is not a name: annotation and control_flow must fail, while
    // annotations and function_conditionals are found.
    for (const char* name : {"", "annotation", "Comments", "control_flow", "comments "}) {
        EXPECT_FALSE(fact_family_code(name)) << name;
    }
}

TEST(FactFamilyNames, ForcingFillsTheFamiliesOfTheSelectedCodesOnly) {
    const auto program = rules::testing::parsed("x = 1  # a remark\n");
    const std::vector<std::string> nothing = {"TFX001", ""};
    // Has to run before the second call. Both work on the same program, so a comment family filled
    // earlier would hide whether unknown codes leave it alone.
    force_fact_families(program, nothing);
    EXPECT_FALSE(program.data().cache.comment.filled());
    // The unknown code in front must not keep TFH002 from being handled, and naming TFH002 twice
    // must be accepted.
    const std::vector<std::string> comments = {"TFX001", "TFH002", "TFH002"};
    force_fact_families(program, comments);
    EXPECT_TRUE(program.data().cache.comment.filled());
}

}  // namespace
}  // namespace tovra::native::catalogue
