#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/dagster/boundaries/detail/module_literals.hpp"
#include "native/dagster/support/project_plane.hpp"

namespace tovra::native::dagster::testing {
namespace {

Findings dynamic_references(std::string_view source, std::string_view path = kJob) {
    Project project;
    project.add(std::string(path), source);
    return project.findings(path, {"TPDG015"});
}

TEST(DynamicModuleReferences, CallsAndModuleLiteralsByPosition) {
    struct Case {
        const char* source;
        Findings expected;
    };
    const std::vector<Case> cases = {
        // The call is reported; the literal on its line is not.
        {"from importlib import import_module\n"
         "m = import_module('shop.defs.jobs.nightly')\n",
         {at("TPDG015", 2, 4)}},
        {"x = 1\nname = 'shop.defs.jobs.nightly'\n", {at("TPDG015", 2, 7)}},
        {"m = __import__(name)\n", {at("TPDG015", 1, 4)}},
        // A dotted callee is not one of the two names; its literal stands alone on its line.
        {"import importlib\nm = importlib.import_module(\"shop.jobs\")\n", {at("TPDG015", 2, 28)}},
        // The package alone, a bad segment, an empty segment, another package: no module.
        {"a = 'shop'\nb = 'shop.defs.jobs-x'\nc = 'shop..x'\nd = 'shopping.x'\ne = 'shop.'\n", {}},
        // Test and tooling packages are project modules too.
        {"a = 'tests.unit.test_a'\nb = \"tools.lint\"\n",
         {at("TPDG015", 1, 4), at("TPDG015", 2, 4)}},
        // Sorted by position: the literal of line 1 before the call of line 2.
        {"x = 'shop.a'\nimport_module(x)\n", {at("TPDG015", 1, 4), at("TPDG015", 2, 0)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dynamic_references(c.source), c.expected) << c.source;
    }
}

TEST(DynamicModuleReferences, TheByteScannerReadsQuotesNotTokens) {
    struct Case {
        const char* source;
        Findings expected;
    };
    const std::vector<Case> cases = {
        // A triple quote is an empty text, the content, and another empty text.
        {"x = \"\"\"shop.a\"\"\"\n", {at("TPDG015", 1, 6)}},
        // A quote in a comment opens a text; one left open runs to the end of the source.
        {"x = 1\n# see 'shop.defs.a'\n", {at("TPDG015", 2, 6)}},
        {"x = 1\n# see 'shop.defs.a", {at("TPDG015", 2, 6)}},
        // A backslash takes the next byte along, so an escaped backslash ends nothing.
        {"x = '\\\\' + 'shop.a'\n", {at("TPDG015", 1, 11)}},
        {"x = 'it\\'s' + 'shop.a'\n", {at("TPDG015", 1, 14)}},
        // Line breaks inside texts count for the positions after them.
        {"x = '''\n'shop.a'\n'''\ny = 'shop.b'\n", {at("TPDG015", 4, 4)}},
        // Columns count bytes: "é" is two.
        {"é = 1; x = 'shop.a'\n", {at("TPDG015", 1, 12)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dynamic_references(c.source), c.expected) << c.source;
    }
}

TEST(DynamicModuleReferences, OnlyRuntimeModules) {
    EXPECT_EQ(dynamic_references("x = 'shop.a'\nimport_module(x)\n", "tests/unit/test_a.py"),
              Findings{});
}

TEST(DynamicModuleReferences, QuotedTextsOfAnyShape) {
    using boundaries::detail::quoted_texts;
    // A backslash as the last byte of an open text takes nothing along.
    const auto texts = quoted_texts("a\n 'b\\");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "b\\");
    EXPECT_EQ(texts[0].line, 2u);
    EXPECT_EQ(texts[0].column, 1u);
    EXPECT_TRUE(quoted_texts("").empty());
    EXPECT_EQ(quoted_texts("''").size(), 1u);
    EXPECT_EQ(quoted_texts("\"").front().text, "");
}

TEST(DynamicModuleReferences, ModuleLiteralSegments) {
    using boundaries::detail::valid_project_module_literal;
    EXPECT_TRUE(valid_project_module_literal("shop.a_1.B", "shop"));
    EXPECT_FALSE(valid_project_module_literal("shop", "shop"));
    EXPECT_FALSE(valid_project_module_literal("shop.a.", "shop"));
    EXPECT_FALSE(valid_project_module_literal("shop.a b", "shop"));
    EXPECT_FALSE(valid_project_module_literal("shop.é", "shop"));
    // An empty or malformed prefix never names a module.
    EXPECT_FALSE(valid_project_module_literal(".a", ""));
    EXPECT_FALSE(valid_project_module_literal("my-pkg.a", "my-pkg"));
}

}  // namespace
}  // namespace tovra::native::dagster::testing
