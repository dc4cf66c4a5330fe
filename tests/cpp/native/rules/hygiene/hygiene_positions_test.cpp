/*
 * Fixes the positions at which the TFH rules report, using Python sources small enough to count by
 * hand. One shared module feeds the test that runs a single code at a time, and two further tests
 * use their own sources for the order of findings and for the dependence on the file's scope.
 * Lines start at 1 and columns at 0, so an edit to a source shifts the expected numbers.
 */
#include "native/rules/hygiene/hygiene_positions.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/support/evaluate.hpp"

namespace tovra::native::rules::hygiene {
namespace {

using engine::Findings;
using engine::location_fault;
using testing::findings_of;

// A module with one or more of each construct the hygiene rules report.
constexpr const char* kModule =
    "\"\"\"Module.\n\"\"\"\n"                      // 1: multi-line docstring
    "import os\n"                                  // 3
    "os.getcwd()\n"                                // 4: call at import time
    "def f(mode):\n"                               // 5
    "    \"\"\"One line.\"\"\"\n"                  // 6: not reported
    "    assert mode, 'set'\n"                     // 7
    "    if mode == 'fast' or mode in ('a', 2):\n"  // 8: three literals compared
    "        raise ValueError(mode)\n"             // 9
    "    for _ in mode:\n"                         // 10
    "        try:\n"                               // 11
    "            pass\n"                           // 12
    "        except Exception:\n"                  // 13
    "            continue\n"                       // 14
    "    return mode > -1 and mode < 0.5\n"        // 15: only 0.5
    "if __name__ == '__main__':\n"                 // 16: not reported
    "    f('x')\n";                                // 17

TEST(HygienePositions, EachCodeReportsItsConstructsWithoutTexts) {
    const std::vector<std::pair<std::string, Findings>> cases = {
        {"TFH001", {location_fault("TFH001", 1, 0)}},
        {"TFH003", {location_fault("TFH003", 9, 8)}},
        {"TFH004", {location_fault("TFH004", 7, 4)}},
        {"TFH005", {location_fault("TFH005", 13, 8)}},
        {"TFH007", {location_fault("TFH007", 8, 15), location_fault("TFH007", 8, 34)}},
        {"TFH008", {location_fault("TFH008", 8, 39), location_fault("TFH008", 15, 32)}},
        {"TFH009", {location_fault("TFH009", 4, 0)}},
    };
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(findings_of(kModule, {code}), expected) << code;
    }
}

TEST(HygienePositions, CodesReportInTheOrderGivenAndTwiceWhenListedTwice) {
    const Findings findings = findings_of("def f(x):\n    assert x\n", {"TFH004", "TFA001", "TFH004"});
    const Findings expected = {
        location_fault("TFH004", 2, 4),
        engine::message_fault("TFA001", "function parameter 'x' must define a type annotation", 1,
                              6),
        location_fault("TFH004", 2, 4),
    };
    EXPECT_EQ(findings, expected);
}

}  // namespace
}  // namespace tovra::native::rules::hygiene

namespace tovra::native::rules::hygiene {
namespace {

TEST(ToolingComprehensions, ReportedInToolingCodeOnly) {
    const char* source =
        "pairs = [(a, b) for a in range(3) for b in range(3)]\n"
        "flat = {x for row in [[y for y in r] for r in pairs] for x in row}\n"
        "plain = [a for a in range(3) if a]\n";
    const engine::Findings expected = {
        engine::location_fault("TFH006", 1, 8),
        engine::location_fault("TFH006", 2, 21),
        engine::location_fault("TFH006", 2, 7),
    };
    EXPECT_EQ(testing::findings_of(source, {"TFH006"}, "tooling"), expected);
    EXPECT_TRUE(testing::findings_of(source, {"TFH006"}, "root").empty());
    EXPECT_TRUE(testing::findings_of(source, {"TFH006"}, "test").empty());
}

}  // namespace
}  // namespace tovra::native::rules::hygiene
