/*
 * Runs the TPDG rules for asset packages over small projects written as strings. Each table row
 * gives a label, the files with the module under test first, the codes to run and the exact
 * findings in order, so a missing, extra or misplaced finding fails the row. The rows share a
 * delegating assets.py, a factory-backed one and a well-formed main.py. Some rules also look at
 * neighbouring files, so rows add or leave out a second file on purpose. Two generated sources
 * repeat unbalanced signatures many thousand times.
 */
#include <gtest/gtest.h>

#include "native/dagster/support/dagster_project.hpp"

namespace tovra::native::dagster::testing {
namespace {

constexpr const char* kOrdersAssets = "shop/defs/assets/orders/assets.py";
constexpr const char* kOrdersMain = "shop/defs/assets/orders/main.py";

// An asset package module that does everything right.
constexpr const char* kDelegatingAssets =
    "from dagster import asset\n"
    "from shop.defs.assets.orders.main import main\n"
    "\n"
    "\n"
    "@asset(group_name=\"orders\")\n"
    "def orders(context):\n"
    "    return main(context)\n";

constexpr const char* kFactoryAssets =
    "from dagster import AssetsDefinition\n"
    "from shop.defs.assets.orders._helpers.factory import build\n"
    "\n"
    "assets = build(AssetsDefinition(spec))\n";

// The return annotation matters: the same function with None in its place is reported by TPDG004.
constexpr const char* kMain =
    "from dagster import MaterializeResult\n"
    "\n"
    "\n"
    "def main(context) -> MaterializeResult:\n"
    "    return MaterializeResult()\n";

TEST(AssetPackageLayout, Tpdg001) {
    expect_cases({
        {"pipeline_assets.py anywhere", {{"shop/tools/pipeline_assets.py", "x = 1\n"}},
         {"TPDG001"}, {at("TPDG001", 1)}},
        {"pipeline_constants.py", {{"pipeline_constants.py", "X = 1\n"}}, {"TPDG001"},
         {at("TPDG001", 1)}},
        {"assets.py beside its main.py", {{kOrdersAssets, kDelegatingAssets}, {kOrdersMain, kMain}},
         {"TPDG001"}, {}},
        {"assets.py whose main.py lies deeper",
         {{kOrdersAssets, kDelegatingAssets}, {"shop/defs/assets/orders/sub/main.py", kMain}},
         {"TPDG001"}, {at("TPDG001", 1)}},
        {"assets.py without a folder", {{"assets.py", kDelegatingAssets}, {"main.py", kMain}},
         {"TPDG001"}, {}},
        {"factory-backed assets.py needs no main.py", {{kOrdersAssets, kFactoryAssets}},
         {"TPDG001"}, {}},
        {"main.py itself", {{kOrdersMain, kMain}}, {"TPDG001"}, {}},
        {"TPDG005 and TPDG006 yield nothing", {{"pipeline_assets.py", "x = 1\n"}},
         {"TPDG005", "TPDG006", "TPDG001", "TPDG001"}, {at("TPDG001", 1), at("TPDG001", 1)}},
    });
}

// An ordinary assets.py needs exactly one public function, and that function must carry an asset
// decorator or contain the decorated one, as build does. A factory-backed module is held to other
// terms: beyond its imports and the assets assignment, each statement is reported where it stands.
TEST(AssetsModuleShape, Tpdg002) {
    expect_cases({
        {"one delegating callback", {{kOrdersAssets, kDelegatingAssets}}, {"TPDG002"}, {}},
        {"factory-backed: only imports and the assets assignment", {{kOrdersAssets, kFactoryAssets}},
         {"TPDG002"}, {}},
        {"factory-backed with a constant and a function",
         {{kOrdersAssets, std::string(kFactoryAssets) + "LIMIT = 3\n\n\ndef helper():\n    pass\n"}},
         {"TPDG002"}, {at("TPDG002", 5), at("TPDG002", 8)}},
        {"private functions first, then the count of public ones",
         {{kOrdersAssets,
           "def _read():\n    pass\n\n\n@asset\ndef a(context):\n    return main(context)\n\n\n"
           "@asset\ndef b(context):\n    return main(context)\n"}},
         {"TPDG002"}, {at("TPDG002", 1), at("TPDG002", 1)}},
        {"no public function", {{kOrdersAssets, "import dagster\n"}}, {"TPDG002"},
         {at("TPDG002", 1)}},
        {"a factory function that defines its asset",
         {{kOrdersAssets,
           "def build():\n    @asset\n    def inner(context):\n        return main(context)\n\n"
           "    return inner\n"}},
         {"TPDG002"}, {}},
        {"an undecorated public function", {{kOrdersAssets, "def orders(context):\n    pass\n"}},
         {"TPDG002"}, {at("TPDG002", 1)}},
        {"a decorator call spanning lines is no asset decorator",
         {{kOrdersAssets,
           "@asset(\n    group_name=\"orders\",\n)\ndef orders(context):\n    return main(context)\n"}},
         {"TPDG002"}, {at("TPDG002", 4)}},
        {"CRLF source",
         {{kOrdersAssets, "@dg.asset\r\nasync def orders(context):\r\n    return main(context)\r\n"}},
         {"TPDG002"}, {}},
        {"only assets.py is examined", {{kOrdersMain, "def a(): pass\ndef b(): pass\n"}},
         {"TPDG002"}, {}},
    });
}

TEST(AssetsDelegateToMain, Tpdg003) {
    constexpr const char* kImport = "from shop.defs.assets.orders.main import main\n";
    expect_cases({
        {"imports main and delegates", {{kOrdersAssets, kDelegatingAssets}}, {"TPDG003"}, {}},
        {"yield from main",
         {{kOrdersAssets, std::string(kImport) + "@multi_asset(outs={})\ndef orders(context):\n"
                                                 "    yield from main(context)\n"}},
         {"TPDG003"}, {}},
        {"a docstring is a second body line",
         {{kOrdersAssets, std::string(kImport) + "@asset\ndef orders(context):\n"
                                                 "    \"\"\"Orders.\"\"\"\n"
                                                 "    return main(context)\n"}},
         {"TPDG003"}, {at("TPDG003", 3)}},
        {"main under another name",
         {{kOrdersAssets, "from shop.defs.assets.orders.main import main as run\n@asset\n"
                          "def orders(context):\n    return main(context)\n"}},
         {"TPDG003"}, {at("TPDG003", 1)}},
        {"a relative import of main",
         {{kOrdersAssets, "from .main import main\n@asset\ndef orders(context):\n"
                          "    return main(context)\n"}},
         {"TPDG003"}, {at("TPDG003", 1)}},
        {"the module-level finding comes first",
         {{kOrdersAssets, "from shop.defs.assets.billing.main import main\n@asset\n"
                          "def orders(context):\n    rows = main(context)\n    return rows\n\n"
                          "@asset\ndef billing(context):\n    return main(context)\n"}},
         {"TPDG003"}, {at("TPDG003", 1), at("TPDG003", 3)}},
        {"no callbacks", {{kOrdersAssets, kImport}}, {"TPDG003"}, {at("TPDG003", 1)}},
        {"a decorator call spanning lines leaves no callback",
         {{kOrdersAssets, std::string(kImport) + "@asset(\n    key='k'\n)\ndef orders(context):\n"
                                                 "    return main(context)\n"}},
         {"TPDG003"}, {at("TPDG003", 1)}},
        {"factory-backed", {{kOrdersAssets, kFactoryAssets}}, {"TPDG003"}, {}},
        {"CRLF source",
         {{kOrdersAssets, "from shop.defs.assets.orders.main import main\r\n\r\n@asset\r\n"
                          "def orders(context):\r\n    return main(context)\r\n\r\n"}},
         {"TPDG003"}, {}},
    });
}

// The rule applies to a main.py with an assets.py beside it, so without that neighbour even two
// mains pass. It expects a single main whose return annotation is a materialisation or Never, also
// when nested in Iterator or Generator, and neither other statements nor functions defined inside
// main.
TEST(MainModuleShape, Tpdg004) {
    const ProjectFile assets{kOrdersAssets, kDelegatingAssets};
    expect_cases({
        {"one main returning a materialisation", {{kOrdersMain, kMain}, assets}, {"TPDG004"}, {}},
        {"no assets.py beside it",
         {{kOrdersMain, "def main():\n    pass\n\n\ndef main():\n    pass\n"}}, {"TPDG004"}, {}},
        {"main returns None",
         {{kOrdersMain, "def main(context) -> None:\n    pass\n"}, assets}, {"TPDG004"},
         {at("TPDG004", 1)}},
        {"an iterator of generators of Never",
         {{kOrdersMain, "def main(context) -> Iterator[Generator[Never]]:\n    pass\n"}, assets},
         {"TPDG004"}, {}},
        {"a wrapped signature",
         {{kOrdersMain, "def main(\n    context,\n) -> MaterializeResult:\n    pass\n"}, assets},
         {"TPDG004"}, {}},
        {"statements, then the main checks in order",
         {{kOrdersMain,
           "import x\n'note'\nLIMIT = 3\n\n\ndef helper():\n    pass\n\n\n"
           "def main(context) -> None:\n    def inner():\n        pass\n\n"
           "    return inner()\n"},
          assets},
         {"TPDG004"}, {at("TPDG004", 3), at("TPDG004", 6), at("TPDG004", 10), at("TPDG004", 11, 4)}},
        {"two mains", {{kOrdersMain, "def main() -> Never:\n    pass\n\n\ndef main() -> Never:\n"
                                     "    pass\n"},
                       assets},
         {"TPDG004"}, {at("TPDG004", 1)}},
        {"no main", {{kOrdersMain, "import x\n"}, assets}, {"TPDG004"}, {at("TPDG004", 1)}},
        {"only main.py is examined", {{kOrdersAssets, "LIMIT = 3\n"}, {kOrdersMain, kMain}},
         {"TPDG004"}, {}},
    });
}

TEST(MainModuleShape, Tpdg004FunctionsDefinedInsideMainAreFoundByName) {
    const ProjectFile assets{kOrdersAssets, kDelegatingAssets};
    expect_cases({
        // Any later nested row whose "def <name>" is in main's text counts, wherever it lies; so
        // does a name that is only the start of the defined one.
        {"later rows of the same name, and a shorter name",
         {{kOrdersMain,
           "class Early:\n    def helper(self):\n        pass\n\n\n"
           "def main() -> Never:\n    def helper2():\n        pass\n\n\n"
           "class Late:\n    def helper(self):\n        pass\n\n"
           "    def help(self):\n        pass\n\n    def other(self):\n        pass\n"},
          assets},
         {"TPDG004"},
         {at("TPDG004", 1), at("TPDG004", 11), at("TPDG004", 7, 4), at("TPDG004", 12, 4),
          at("TPDG004", 15, 4)}},
        {"a module-level function of the name is not inside",
         {{kOrdersMain, "def main() -> Never:\n    def inner():\n        pass\n\n\n"
                        "def inner():\n    pass\n"},
          assets},
         {"TPDG004"}, {at("TPDG004", 6), at("TPDG004", 2, 4)}},
    });
}

// Signatures whose brackets never balance run to the end of the file; thousands of them must
// still be read in about the time of one pass. Every main here reads "Never" from the last one.
TEST(MainModuleShape, Tpdg004ManyUnbalancedMains) {
    // Each round adds three lines: main at 3 * index + 1 and its helper at 3 * index + 2. The
    // bracket inside the string default counts as an opening one, so the signature has two opened
    // and one closed.
    std::string source;
    constexpr int kMains = 20000;
    for (int index = 0; index < kMains; ++index) {
        // The number keeps the helper names distinct, so each helper is a row of its own.
        source += "def main(run='('):\n    def helper_" + std::to_string(index) +
                  "():\n        pass\n";
    }
    // Without this last main no signature text would contain Never, and the mains before it would
    // be reported for their return type as well.
    source += "def main() -> Never:\n    pass\n";
    const Findings findings =
        evaluate_first({{kOrdersMain, source}, {kOrdersAssets, kDelegatingAssets}}, {"TPDG004"});
    // One finding for the count of mains, one per helper defined inside a main.
    ASSERT_EQ(findings.size(), 1u + kMains);
    EXPECT_EQ(findings[1], at("TPDG004", 2, 4));
    EXPECT_EQ(findings.back(), at("TPDG004", 3 * kMains - 1, 4));
}

// A callback must take context and nothing else. Annotations on it or on the result are ignored,
// but a second parameter, a keyword-only marker, an empty list or another name such as ctx is
// reported.
TEST(AssetCallbackSignature, Tpdg007) {
    const auto callback = [](std::string_view signature) {
        return std::string("@asset\n") + std::string(signature) + "\n    return main(context)\n";
    };
    expect_cases({
        {"context with a return annotation",
         {{kOrdersAssets, callback("def orders(context) -> MaterializeResult:")}}, {"TPDG007"}, {}},
        {"annotated context",
         {{kOrdersAssets, callback("def orders(context: AssetExecutionContext):")}}, {"TPDG007"},
         {}},
        {"context and config", {{kOrdersAssets, callback("def orders(context, config):")}},
         {"TPDG007"}, {at("TPDG007", 2)}},
        {"self", {{kOrdersAssets, callback("def orders(self):")}}, {"TPDG007"}, {at("TPDG007", 2)}},
        {"keyword-only context", {{kOrdersAssets, callback("def orders(*, context):")}},
         {"TPDG007"}, {at("TPDG007", 2)}},
        {"no parameter", {{kOrdersAssets, callback("def orders():")}}, {"TPDG007"},
         {at("TPDG007", 2)}},
        {"a decorator call spanning lines",
         {{kOrdersAssets, "@asset(\n    key='k',\n)\ndef orders(a, b):\n    pass\n"}},
         {"TPDG007"}, {}},
        {"nested callbacks of a factory-backed module too",
         {{kOrdersAssets, std::string(kFactoryAssets) +
                              "def build():\n    @dbt_assets(manifest=m)\n    def models(ctx):\n"
                              "        pass\n    return models\n"}},
         {"TPDG007"}, {at("TPDG007", 7, 4)}},
        {"only assets.py is examined", {{kOrdersMain, callback("def orders(a, b):")}}, {"TPDG007"},
         {}},
    });
}

// From inside an asset package the project may be imported through a few doors: the package's own
// helpers, main and constants, shared utilities and resources without a private part in the path,
// and the assets module of another package by from-import. Other project targets are reported, the
// project package itself included, while imports from outside the project are ignored.
TEST(ImportBoundaries, Tpdg008) {
    // Wraps the text as the assets.py of the orders package, so that orders is the importing
    // package in these rows.
    const auto imports = [](std::string_view text) {
        return std::vector<ProjectFile>{{kOrdersAssets, std::string(text)}};
    };
    expect_cases({
        {"another package's main", imports("from shop.defs.assets.billing.main import main\n"),
         {"TPDG008"}, {at("TPDG008", 1)}},
        {"shared utilities", imports("from shop.utils import dates\nimport shop.utils.text\n"),
         {"TPDG008"}, {}},
        {"a private name of the shared utilities", imports("from shop.utils import _dates\n"),
         {"TPDG008"}, {at("TPDG008", 1)}},
        {"a private module of the shared resources",
         imports("from shop.defs.resources.db import Db\nfrom shop.resources._pool import P\n"),
         {"TPDG008"}, {at("TPDG008", 2)}},
        {"outside the project package", imports("import numpy\nfrom shopping import x\n"),
         {"TPDG008"}, {}},
        {"own helpers, main and role modules",
         imports("from shop.defs.assets.orders._helpers.io import read\n"
                 "from shop.defs.assets.orders.main import main\n"
                 "from shop.defs.assets.orders.constants import LIMIT\n"
                 "from shop.defs.assets.orders.config import Config\n"),
         {"TPDG008"}, {at("TPDG008", 4)}},
        {"other asset modules by from-import only",
         imports("from shop.defs.assets.billing.assets import billing\n"
                 "import shop.defs.assets.billing.assets\n"),
         {"TPDG008"}, {at("TPDG008", 2)}},
        {"one finding per import", imports("import shop.defs.jobs, shop.models\n"), {"TPDG008"},
         {at("TPDG008", 1)}},
        {"the project package itself", imports("import shop\n"), {"TPDG008"}, {at("TPDG008", 1)}},
        {"a relative import has no project target", imports("from .main import main\n"),
         {"TPDG008"}, {}},
        {"from-imports come before plain imports",
         imports("import shop.defs.jobs\nfrom shop.models import M\n"), {"TPDG008"},
         {at("TPDG008", 2), at("TPDG008", 1)}},
        {"imports inside functions", imports("def f():\n    import shop.defs.jobs\n"),
         {"TPDG008"}, {at("TPDG008", 2, 4)}},
        {"a helper module finds its asset package above",
         {{"shop/defs/assets/orders/_helpers/io.py",
           "from shop.defs.assets.orders.main import main\nfrom shop.models import M\n"},
          {kOrdersAssets, kDelegatingAssets}},
         {"TPDG008"}, {at("TPDG008", 2)}},
        {"no asset package above",
         {{"shop/defs/assets/orders/_helpers/io.py", "from shop.models import M\n"}}, {"TPDG008"},
         {}},
        {"outside defs/assets",
         {{"shop/defs/jobs/nightly/job.py", "from shop.models import M\n"},
          {"shop/defs/jobs/nightly/assets.py", ""}},
         {"TPDG008"}, {}},
    });
}


// Callbacks whose default "(" never closes: each signature runs to the end of the file. The
// callbacks named a read context and then only pieces named self; those named b read x first.
TEST(AssetCallbackSignature, Tpdg007ManyUnbalancedSignatures) {
    std::string source = "from shop.defs.assets.orders.main import main\n";
    constexpr int kPairs = 10000;
    for (int index = 0; index < kPairs; ++index) {
        source += "@asset\ndef a(context='(', self=0):\n    return main(context)\n"
                  "@asset\ndef b(x='(', self=0):\n    return main(context)\n";
    }
    const Findings findings = evaluate_first({{kOrdersAssets, source}}, {"TPDG007"});
    // One finding per round: each b is reported, each a passes.
    ASSERT_EQ(findings.size(), static_cast<std::size_t>(kPairs));
    EXPECT_EQ(findings.front(), at("TPDG007", 6));
    EXPECT_EQ(findings.back(), at("TPDG007", 6 * kPairs));
}

}  // namespace
}  // namespace tovra::native::dagster::testing
