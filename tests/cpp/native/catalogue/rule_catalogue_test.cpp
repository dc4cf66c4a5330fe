#include "native/catalogue/rule_catalogue.hpp"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "native/catalogue/fact_family_names.hpp"
#include "native/rules/support/programs.hpp"

namespace tovra::native::catalogue {
namespace {

using facts::program::FactFamily;

TEST(RuleCatalogue, EveryCodeOnceWithTheFamilyOfItsPrefix) {
    const std::map<std::string, std::pair<RuleFamily, std::size_t>> prefixes = {
        {"TFA", {RuleFamily::annotation, 5}}, {"TFH", {RuleFamily::hygiene, 9}},
        {"TFN", {RuleFamily::naming, 4}},     {"TFS", {RuleFamily::shape, 12}},
        {"TFL", {RuleFamily::layer, 9}},      {"TFR", {RuleFamily::role, 39}},
        {"TFT", {RuleFamily::test, 32}},      {"TPDG", {RuleFamily::dagster, 23}},
    };
    std::map<std::string, std::size_t> counts;
    std::set<std::string_view> codes;
    for (const auto& entry : RULE_FACT_FAMILIES) {
        EXPECT_TRUE(codes.insert(entry.code).second) << entry.code;
        const std::string prefix(entry.code.substr(0, entry.code.size() - 3));
        ASSERT_TRUE(prefixes.contains(prefix)) << entry.code;
        EXPECT_EQ(entry.family, prefixes.at(prefix).first) << entry.code;
        ++counts[prefix];
        EXPECT_EQ(find_rule(entry.code), &entry);
        EXPECT_EQ(&RULE_FACT_FAMILIES[catalogue_index(entry)], &entry);
        for (const std::string_view name : entry.fact_families) {
            EXPECT_TRUE(fact_family_code(name)) << entry.code << " " << name;
        }
        // The Dagster pack reports its codes itself.
        if (entry.family == RuleFamily::dagster) {
            EXPECT_EQ(entry.rule, nullptr) << entry.code;
        }
    }
    for (const auto& [prefix, expected] : prefixes) {
        EXPECT_EQ(counts[prefix], expected.second) << prefix;
    }
}

TEST(RuleCatalogue, LookupIsExact) {
    for (const char* code : {"", "TFA00", "TFA0010", "tfa001", "TFA001 ", " TFA001", "TPDG005",
                             "TPDG006", "TFA003", "TFX001", "TFH010", "TFH000"}) {
        EXPECT_EQ(find_rule(code), nullptr) << '"' << code << '"';
    }
    // A NUL byte is a byte like any other; texts longer than every code find nothing.
    EXPECT_EQ(find_rule(std::string_view("TFA001\0", 7)), nullptr);
    EXPECT_EQ(find_rule(std::string_view("\0TFA001", 7)), nullptr);
    EXPECT_EQ(find_rule("TPDG0240"), nullptr);
    ASSERT_NE(find_rule("TPDG024"), nullptr);
    EXPECT_EQ(find_rule("TPDG024")->code, "TPDG024");
}

TEST(RuleCatalogue, OnlyTheLoaderBoundariesOptionIsDeclared) {
    EXPECT_TRUE(declares_option("TPDG024", "approved_loader_boundaries"));
    EXPECT_FALSE(declares_option("TPDG024", "approved_loader_boundary"));
    EXPECT_FALSE(declares_option("TPDG013", "approved_loader_boundaries"));
    EXPECT_FALSE(declares_option("TFA001", ""));
}

TEST(FactFamilyNames, TwentyTwoNamesForceTwentyFamilies) {
    const std::map<std::string, int> names = {
        {"annotations", 0},          {"comments", 1},
        {"assignment_references", 2}, {"class_declarations", 3},
        {"comparisons", 4},          {"function_contracts", 5},
        {"function_conditionals", 6}, {"complex_comprehensions", 6},
        {"dataclasses", 7},          {"module_declarations", 8},
        {"functions", 9},            {"hygiene", 10},
        {"local_call_edges", 11},    {"named_calls", 12},
        {"outer_state_mutations", 13}, {"parameter_mutation_occurrences", 14},
        {"parameter_mutations", 15}, {"project_calls", 16},
        {"project_functions", 16},   {"references", 17},
        {"test_functions", 18},      {"test_module", 19},
    };
    for (const auto& [name, code] : names) {
        const auto family = fact_family_code(name);
        ASSERT_TRUE(family) << name;
        EXPECT_EQ(static_cast<int>(*family), code) << name;
    }
    for (const char* name : {"", "annotation", "Comments", "control_flow", "comments "}) {
        EXPECT_FALSE(fact_family_code(name)) << name;
    }
}

TEST(FactFamilyNames, ForcingFillsTheFamiliesOfTheSelectedCodesOnly) {
    const auto program = rules::testing::parsed("x = 1  # a remark\n");
    const std::vector<std::string> nothing = {"TFX001", ""};
    force_fact_families(program, nothing);
    EXPECT_FALSE(program.data().cache.comment.filled());
    const std::vector<std::string> comments = {"TFX001", "TFH002", "TFH002"};
    force_fact_families(program, comments);
    EXPECT_TRUE(program.data().cache.comment.filled());
}

}  // namespace
}  // namespace tovra::native::catalogue
