/*
 * Checks how a rule's context is read: the key of a project question, the answer stored under it,
 * what counts as true, and the options of a rule. A question and its answer meet only through the
 * key, so both sides must form it alike.
 */
#include "native/rules/engine/rule_context.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::native::rules::engine {
namespace {

using namespace std::string_literals;

TEST(ProjectQuery, KeyJoinsTheThreeTextsWithNul) {
    // The s suffix keeps the text after the first NUL; a plain literal would be cut there.
    EXPECT_EQ((NativeProjectQuery{"exists", "src/a", "x"}.key()), "exists\0src/a\0x"s);
    // An empty argument still leaves its separator, so the key ends in NUL.
    EXPECT_EQ((NativeProjectQuery{"is_dir", "src/a", ""}.key()), "is_dir\0src/a\0"s);
    EXPECT_EQ((NativeProjectQuery{"custom_rule_coverage", "", ""}.key()),
              "custom_rule_coverage\0\0"s);
    // Nothing is escaped: NULs inside the texts make keys that may meet.
    EXPECT_EQ((NativeProjectQuery{"a", "b\0c"s, ""}.key()), (NativeProjectQuery{"a", "b", "c\0"s}.key()));
}

TEST(RuleContext, ObservationReadsTheAnswerUnderTheQueryKey) {
    NativeRuleContext context;
    const NativeProjectQuery answered{"is_file", "src/pkg/_x.py", ""};
    const NativeProjectQuery unanswered{"is_file", "src/pkg/_y.py", ""};
    context.observations[answered.key()] = {"true"};
    // begin and end come from separate calls, so both must refer to the same stored answer, not to
    // copies.
    EXPECT_EQ(std::vector<std::string>(context.observation(answered).begin(),
                                       context.observation(answered).end()),
              std::vector<std::string>{"true"});
    // A question without an answer reads as empty, and so as not true.
    EXPECT_TRUE(context.observation(unanswered).empty());
    EXPECT_TRUE(is_true_answer(context.observation(answered)));
    EXPECT_FALSE(is_true_answer(context.observation(unanswered)));
}

TEST(RuleContext, OnlyTheSingleTextTrueIsATrueAnswer) {
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{"true"}, true},          {{}, false},          {{"True"}, false},
        {{"true", "true"}, false}, {{"false"}, false},   {{"true "}, false},
        {{""}, false},
    };
    for (const auto& [answers, expected] : cases) {
        EXPECT_EQ(is_true_answer(answers), expected) << answers.size();
    }
}

TEST(RuleContext, OptionNeedsBothTheRuleAndTheName) {
    NativeRuleContext context;
    context.options["TPDG024"]["approved_loader_boundaries"] = "[\"a\"]";
    // Creates the rule with no options, unlike TFH001 below, which has no entry at all; both give
    // no value.
    context.options["TFA001"];
    EXPECT_EQ(context.option("TPDG024", "approved_loader_boundaries"), "[\"a\"]");
    EXPECT_EQ(context.option("TPDG024", "other"), std::nullopt);
    EXPECT_EQ(context.option("TFA001", "approved_loader_boundaries"), std::nullopt);
    EXPECT_EQ(context.option("TFH001", "approved_loader_boundaries"), std::nullopt);
}

}  // namespace
}  // namespace tovra::native::rules::engine
