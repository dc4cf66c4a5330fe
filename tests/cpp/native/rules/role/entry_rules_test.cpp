/*
 * Runs short Python sources through the rule engine to check the rules for main/ entry modules,
 * line limits and direct scripts in the tooling scope. Two helpers build the contexts that make a
 * source count as an entry module or as a direct script, and each test varies the source, the
 * context or the thresholds. Expected results are whole lists of findings, so an extra finding, a
 * changed message or a different order fails a test. Positions are a line counted from 1 and a
 * column counted from 0 in the Python text.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/role/direct_scripts.hpp"
#include "native/rules/role/entry_modules.hpp"
#include "native/rules/role/line_budgets.hpp"
#include "native/rules/role/role_context.hpp"
#include "native/rules/role/role_findings.hpp"
#include "native/rules/support/evaluate.hpp"

namespace tovra::native::rules::role {
namespace {

using engine::Findings;
using testing::role_context;

// The role "main" alone does not switch the entry checks on: with `enabled` false, the same faulty
// source yields no findings.
engine::NativeRuleContext entry_context(bool enabled) {
    auto context = role_context("main", {"app", "main", "cli.py"});
    context.entry_rules_enabled = enabled;
    return context;
}

// The defaults give a path of one component, no role and the scope "tooling", which is the shape
// the direct script rules look for. Tests pass other parts or another scope to leave that shape.
engine::NativeRuleContext script_context(std::vector<std::string> parts = {"run.py"},
                                         std::string scope = "tooling") {
    return role_context(std::nullopt, std::move(parts), std::move(scope));
}

TEST(EntryModules, PublicCountPrivateCountAndOtherStatements) {
    const char* source =
        "import os\n"                               // 1
        "def run(): ...\n"                          // 2
        "def serve(): ...\n"                        // 3
        "def _a(): ...\n"                           // 4
        "if __name__ == '__main__':\n    run()\n";  // 5
    EXPECT_EQ(testing::findings_in(source, {"TFR401"}, entry_context(true)),
              (Findings{file_fault("TFR401", "entry modules need one public function"),
                        role::location_fault("TFR401", 5, 0,
                                             "main/ entry modules may contain only imports and "
                                             "top-level functions")}));
    EXPECT_TRUE(testing::findings_in(source, {"TFR401"}, entry_context(false)).empty());
    const char* privates = "def run(): ...\ndef _a(): ...\ndef _b(): ...\ndef _c(): ...\n";
    EXPECT_EQ(
        testing::findings_in(privates, {"TFR401"}, entry_context(true)),
        (Findings{role::location_fault(
            "TFR401", 4, 0, "main/ entry modules may define at most two private glue functions")}));
    EXPECT_TRUE(testing::findings_in("import os\ndef run(): ...\n", {"TFR401"}, entry_context(true))
                    .empty());
    // Having no public function gives the same message as having two.
    EXPECT_EQ(testing::findings_in("import os\n", {"TFR401"}, entry_context(true)),
              (Findings{file_fault("TFR401", "entry modules need one public function")}));
}

// Each line ends in a newline, so `count` is also the number of lines in the result.
std::string lines_of(std::size_t count) {
    std::string source;
    for (std::size_t i = 0; i < count; ++i) {
        source += "x = 1\n";
    }
    return source;
}

// A limit is the largest accepted count: 300 and 80 lines pass, while 301 and 97 are reported. A
// direct script context serves both rules here, because TFR703 ignores other files.
TEST(LineBudgets, StrictLimitsWithoutPosition) {
    auto context = script_context();
    context.thresholds = {{"max_file_lines", 300}, {"max_script_entrypoint_lines", 80}};
    EXPECT_TRUE(testing::findings_in(lines_of(300), {"TFR601"}, context).empty());
    EXPECT_EQ(testing::findings_in(lines_of(301), {"TFR601"}, context),
              (Findings{file_fault("TFR601", "source file has 301 lines")}));
    EXPECT_TRUE(testing::findings_in(lines_of(80), {"TFR703"}, context).empty());
    EXPECT_EQ(testing::findings_in(lines_of(97), {"TFR703"}, context),
              (Findings{file_fault("TFR703", "direct script has 97 lines (limit: 80)")}));
    // A threshold that is not set means no limit at all, not a limit of zero.
    context.thresholds.clear();
    EXPECT_TRUE(testing::findings_in(lines_of(1000), {"TFR601", "TFR703"}, context).empty());
}

TEST(LineBudgets, LinesCountAsSplitlinesCounts) {
    auto context = script_context();
    context.thresholds = {{"max_file_lines", 2}};
    // Three lines by a carriage return and a form feed; "\r\n" counts once; no final break needed.
    EXPECT_EQ(testing::findings_in("x = 1\ry = 2\r\nz = 3\x0c", {"TFR601"}, context),
              (Findings{file_fault("TFR601", "source file has 3 lines")}));
    // Two lines just meet the limit of 2. Counting "\r\n" as two breaks would make three and
    // produce a finding.
    EXPECT_TRUE(testing::findings_in("x = 1\r\ny = 2", {"TFR601"}, context).empty());
}

TEST(DirectScripts, OnlyFilesStraightInTheToolingRoot) {
    const char* source = "x = 1\n";
    // Each context misses one condition: a file in a subfolder, a package initialiser, a scope
    // other than tooling, and a name that does not end in .py.
    const std::vector<engine::NativeRuleContext> not_scripts = {
        script_context({"pkg", "run.py"}), script_context({"__init__.py"}),
        script_context({"run.py"}, "root"), script_context({"run.txt"})};
    for (const auto& context : not_scripts) {
        auto limited = context;
        // With a limit of 0, one line is already too many for a direct script, so silence shows
        // that the file is not taken for one.
        limited.thresholds = {{"max_script_entrypoint_lines", 0}};
        EXPECT_TRUE(testing::findings_in(source, {"TFR701", "TFR702", "TFR703"}, limited).empty());
    }
}

TEST(DirectScripts, Shape) {
    const char* clean =
        "import argparse\nfrom app.main.cli import run\n"
        "def _build_parser(): ...\ndef _parse_args(): ...\ndef main():\n    run(_parse_args())\n"
        "if __name__ == '__main__':\n    main()\n";
    EXPECT_TRUE(testing::findings_in(clean, {"TFR701", "TFR702"}, script_context()).empty());
    const std::string extra = std::string(clean) + "def extra(): ...\nLIMIT = 3\n";
    EXPECT_EQ(
        testing::findings_in(extra, {"TFR701"}, script_context()),
        (Findings{role::location_fault("TFR701", 9, 0,
                                       "direct scripts may define only main(), _parse_args(), "
                                       "and _build_parser()"),
                  role::location_fault("TFR701", 10, 0,
                                       "direct scripts may contain only imports, command "
                                       "functions, and guards")}));
    // The import itself is allowed; what is missing is main(), so the finding has no position.
    EXPECT_EQ(testing::findings_in("import os\n", {"TFR701"}, script_context()),
              (Findings{file_fault("TFR701",
                                   "direct scripts must define exactly one public main() "
                                   "function")}));
}

TEST(DirectScripts, Delegation) {
    const std::string unlinked_text =
        "direct scripts must import and call an entry function from a main/ module";
    const std::string call_text =
        "direct script main() may call only _parse_args() and imported main/ entries";
    const char* linked =
        "from project.main.cli import run\n"
        "def main():\n    run()\n    print('x')\n    args.handler()\n";
    EXPECT_EQ(testing::findings_in(linked, {"TFR702"}, script_context()),
              (Findings{role::location_fault("TFR702", 4, 4, call_text),
                        role::location_fault("TFR702", 5, 4, call_text)}));
    const char* unlinked = "from project.cli import run\ndef main():\n    run()\n";
    EXPECT_EQ(testing::findings_in(unlinked, {"TFR702"}, script_context()),
              (Findings{file_fault("TFR702", unlinked_text),
                        role::location_fault("TFR702", 3, 4, call_text)}));
    // The import is a valid one, but the call stands outside main() and does not count as the
    // link. It gets no finding of its own, since only calls within main() are checked one by one.
    EXPECT_EQ(testing::findings_in("from project.main.cli import run\nrun()\n", {"TFR702"},
                                   script_context()),
              (Findings{file_fault("TFR702", unlinked_text)}));
}

}  // namespace
}  // namespace tovra::native::rules::role
