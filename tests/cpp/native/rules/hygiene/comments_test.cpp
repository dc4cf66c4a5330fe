/*
 * Checks which comments count as directives and which are reported under TFH002. The first test
 * calls the prefix check directly with single comment texts. The second evaluates the rule over a
 * parsed Python program and compares the lines and columns of the remarks it reports.
 */
#include "native/rules/hygiene/comments.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/support/printing.hpp"
#include "native/rules/support/programs.hpp"
#include "native/rules/support/shipped_evaluation.hpp"

namespace tovra::native::rules::hygiene {
namespace {

TEST(HygieneComments, DirectivePrefixesAreExactAndCaseSensitive) {
    // The match is on the exact start of the text: "# type:" needs its colon, so "# type" and "#
    // typed: yes" are remarks, while "# -*-" passes with nothing after it.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"#!/usr/bin/env python3", true},
        {"#!", true},
        {"# -*- coding: utf-8 -*-", true},
        {"# coding: latin-1", true},
        {"# noqa", true},
        {"# noqa: E501", true},
        {"# type: ignore", true},
        {"# pyright: basic", true},
        {"# pylint: disable=x", true},
        {"# pragma: no cover", true},
        {"#noqa", false},
        {"# NOQA", false},
        {"#  noqa", false},
        {"# coding=utf-8", false},
        {"# -*-", true},
        {"# -*", false},
        {"# type", false},
        {"# typed: yes", false},
        {"#", false},
        {"# a remark", false},
        {"", false},
    };
    for (const auto& [text, directive] : cases) {
        EXPECT_EQ(is_directive_comment(text), directive) << text;
    }
}

TEST(HygieneComments, RemarksReportedAtTheirCharacterColumn) {
    const auto program = testing::parsed(
        "#!/usr/bin/env python3\n"
        "# -*- coding: utf-8 -*-\n"
        "x = 1  # type: int\n"
        "s = 'ñé'  # remark after two two-byte characters\n"
        "#\n"
        "def f():\n"
        "    #!not only on the first line\n"
        "    return 1  #noqa\n");
    const std::vector<std::string> codes = {"TFH002"};
    const auto findings =
        testing::evaluate_request(program, codes, engine::NativeRuleContext{}, {});
    ASSERT_TRUE(findings);
    const std::vector<engine::NativeFaultRow> expected = {
        engine::location_fault("TFH002", 4, 10),
        engine::location_fault("TFH002", 5, 0),
        engine::location_fault("TFH002", 8, 14),
    };
    EXPECT_EQ(findings.value(), expected);
}

}  // namespace
}  // namespace tovra::native::rules::hygiene
