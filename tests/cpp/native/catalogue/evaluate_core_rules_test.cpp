/*
 * Checks evaluate_core_rules as a whole: a source text is parsed, a code list and a context go in,
 * and either findings or an error text comes out. One table pins which option entries are refused
 * and which of several wrong ones is named. The other tests pin the order of the findings and run
 * every code of RULE_FACT_FAMILIES over small modules, so a new catalogue entry is covered without
 * a change here.
 */
#include "native/catalogue/evaluate_core_rules.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/catalogue/rule_catalogue.hpp"
#include "native/rules/support/printing.hpp"
#include "native/rules/support/programs.hpp"

namespace tovra::native::catalogue {
namespace {

using rules::engine::Findings;
using rules::engine::location_fault;
using rules::engine::NativeProjectPlane;
using rules::engine::NativeRuleContext;
using rules::engine::RuleOptions;

const NativeProjectPlane kNoPlane;

// One row of the options table. Without an error the evaluation must succeed; otherwise the error
// text must match in full.
struct OptionCase {
    std::vector<std::string> codes;
    RuleOptions options;
    std::optional<std::string> error;
};

// A rule counts as selected when its code is in the list, known or not: TFX001 with an empty
// option map passes although the catalogue has no such code. The match is exact, so tpdg024 is
// unselected beside TPDG024.
TEST(CoreRules, OptionsAreValidatedBeforeAnyRuleRuns) {
    const std::string unselected = "Native options supplied for unselected rule ";
    const std::vector<OptionCase> cases = {
        {{}, {}, std::nullopt},
        {{}, {{"TFH002", {}}}, unselected + "TFH002."},
        {{"TFH002"}, {{"TFH002", {}}}, std::nullopt},
        {{"TFX001"}, {{"TFX001", {}}}, std::nullopt},
        {{"TPDG024"}, {{"TPDG024", {{"approved_loader_boundaries", "[]"}}}}, std::nullopt},
        {{"TPDG024"},
         {{"TPDG024", {{"approved_loader_boundaries", "[]"}, {"other", "x"}}}},
         "Native rule TPDG024 does not declare option other; option was not ignored."},
        {{"TFH002"},
         {{"TFH002", {{"approved_loader_boundaries", "[]"}}}},
         "Native rule TFH002 does not declare option approved_loader_boundaries; option was not "
         "ignored."},
        {{"TPDG024"}, {{"tpdg024", {}}}, unselected + "tpdg024."},
        // The first wrong entry in key order is named, whichever kind of wrong it is.
        {{"TFH002"}, {{"TFH002", {{"x", ""}}}, {"TFA001", {}}}, unselected + "TFA001."},
        {{"TFA001", "TFH002"},
         {{"TFH002", {{"b", ""}, {"a", ""}}}, {"TFA001", {{"c", ""}}}},
         "Native rule TFA001 does not declare option c; option was not ignored."},
        {{"TFA001", "TFH002"},
         {{"TFH002", {{"b", ""}, {"a", ""}}}},
         "Native rule TFH002 does not declare option a; option was not ignored."},
    };
    const auto program = rules::testing::parsed("# remark\n");
    for (const auto& c : cases) {
        NativeRuleContext context;
        context.options = c.options;
        const auto result = evaluate_core_rules(program, c.codes, context, kNoPlane);
        if (c.error) {
            // ASSERT leaves the test here, so error() is not read from a result that holds
            // findings.
            ASSERT_FALSE(result) << *c.error;
            EXPECT_EQ(result.error(), *c.error);
        } else {
            EXPECT_TRUE(result) << result.error();
        }
    }
}

TEST(CoreRules, FindingsFollowTheCodesAndUnknownCodesAreSilent) {
    const auto program = rules::testing::parsed("x = 1  # one\n# two\n");
    // TFH002 stands here twice and must report twice. The empty, lower-case and unknown codes
    // around it add neither findings nor an error.
    const std::vector<std::string> codes = {"TFH002", "TFX001", "",       "TPDG005", "TFA003",
                                            "TPDG024", "tfh002", "TFH002", "TFH010"};
    const auto result = evaluate_core_rules(program, codes, NativeRuleContext{}, kNoPlane);
    ASSERT_TRUE(result);
    // Lines count from 1 and columns from 0, so the hash in the first line is at column 7.
    // Findings are grouped by mention of the code, which repeats the whole pair instead of merging
    // it by line.
    const Findings expected = {
        location_fault("TFH002", 1, 7), location_fault("TFH002", 2, 0),
        location_fault("TFH002", 1, 7), location_fault("TFH002", 2, 0)};
    EXPECT_EQ(result.value(), expected);
}

TEST(CoreRules, EveryCatalogueCodeEvaluatesOnAnyModule) {
    std::vector<std::string> codes;
    for (const auto& entry : RULE_FACT_FAMILIES) {
        codes.emplace_back(entry.code);
    }
    for (const char* source : {"", "# only a comment\n",
                               "import os\n\nclass A:\n    x = 1\n\n    def f(self, y):\n"
                               "        assert y > 2, 'no'\n        return [a for a in y if a]\n"}) {
        const auto program = rules::testing::parsed(source);
        const auto result = evaluate_core_rules(program, codes, NativeRuleContext{}, kNoPlane);
        ASSERT_TRUE(result) << result.error();
        for (const auto& finding : result.value()) {
            // A finding must carry a code that the catalogue can look up again.
            EXPECT_NE(find_rule(finding.code), nullptr) << finding.code;
        }
    }
}

}  // namespace
}  // namespace tovra::native::catalogue
