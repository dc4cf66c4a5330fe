/*
 * Feeds small Python projects to the definition rules TPDG009 to TPDG014 and states the findings
 * each one must give. The two helpers below turn a path and a source into a RuleCase, and
 * expect_cases runs the rows. Rules that judge a path alone are tested with empty files in tables
 * of path and verdict, while rules that read code get sources whose expected line numbers must be
 * recounted when a line is added or removed. Lines count from 1 and columns from 0.
 */
#include <gtest/gtest.h>

#include "native/dagster/support/dagster_project.hpp"

namespace tovra::native::dagster::testing {
namespace {

// A case whose project is the one file at the path, with the source.
RuleCase one_file(std::string name, std::string path, std::string source, std::string code,
                  Findings expected) {
    // The braces follow the field order of RuleCase: name, files as pairs of path and source, rule
    // codes, expected findings. The parameters are taken by value, so they can be moved into the
    // case.
    return {std::move(name), {{std::move(path), std::move(source)}}, {std::move(code)},
            std::move(expected)};
}

// A case that only places an empty file at the path.
RuleCase placed(std::string path, std::string code, bool reported) {
    // Stays empty for an accepted path, so such a row also fails when the rule reports something
    // unexpected.
    Findings expected;
    if (reported) {
        expected.push_back(at(code, 1));
    }
    // The path is both the case name and the file path, so it is copied twice; moving it in one
    // argument could empty it before the other is built, as the order of evaluation is not fixed.
    return one_file(path, path, "", std::move(code), std::move(expected));
}

// TPDG009 limits what a role module may hold at its top level. The cases run two sources under
// different paths, so a difference in findings comes from the path and not from the code.
TEST(DefinitionPublicSurface, Tpdg009) {
    constexpr const char* kWatch =
        "from dagster import asset_sensor\n"
        "\n"
        "_CACHE = {}\n"
        "LIMIT = 3\n"
        "\n"
        "\n"
        "@dg.asset_sensor(asset_key=KEY)\n"
        "def watch(context):\n"
        "    pass\n"
        "\n"
        "\n"
        "def _poll():\n"
        "    pass\n"
        "\n"
        "\n"
        "class Watcher:\n"
        "    pass\n"
        "\n"
        "\n"
        "class _Private:\n"
        "    pass\n"
        "\n"
        "\n"
        "print('x')\n"
        "'note'\n"
        "_a = b = 1\n"
        "_x, _y = 1, 2\n";
    constexpr const char* kDecorated =
        "@definitions\ndef a():\n    pass\n\n\n"
        "@dg.job(name='n')\ndef b():\n    pass\n\n\n"
        "@schedule\ndef c():\n    pass\n\n\n"
        "@run_status_sensor\ndef d():\n    pass\n";
    expect_cases({
        one_file("sensor module", "shop/defs/sensors/orders/watch.py", kWatch, "TPDG009",
                 {at("TPDG009", 4), at("TPDG009", 12), at("TPDG009", 16), at("TPDG009", 24),
                  at("TPDG009", 26), at("TPDG009", 27)}),
        one_file("decorators accepted in jobs", "shop/defs/jobs/nightly/job_defs.py", kDecorated,
                 "TPDG009", {at("TPDG009", 12)}),
        one_file("decorators accepted in schedules", "shop/defs/schedules/daily/daily.py",
                 kDecorated, "TPDG009", {at("TPDG009", 7)}),
        one_file("decorators accepted in sensors", "shop/defs/sensors/daily.py", kDecorated,
                 "TPDG009", {at("TPDG009", 7), at("TPDG009", 12)}),
        one_file("a decorator call spanning lines, CRLF", "shop/defs/jobs/nightly/run.py",
                 "@job(\r\n    name='n',\r\n)\r\ndef nightly():\r\n    pass\r\n", "TPDG009",
                 {at("TPDG009", 4)}),
        one_file("private support: _helpers", "shop/defs/jobs/nightly/_helpers/io.py", kWatch,
                 "TPDG009", {}),
        one_file("private support: _types.py", "shop/defs/jobs/nightly/_types.py", kWatch,
                 "TPDG009", {}),
        one_file("outside the role packages", "shop/defs/assets/orders/x.py", kWatch, "TPDG009",
                 {}),
    });
}

// TPDG010 judges where a module lies and what it is called. The table shows that a role package
// needs a subpackage, so jobs/nightly.py is reported, and that below it only the _helpers
// directory passes, one level deep. Names such as job.py, _cache.py or utils.py are reported even
// at an accepted depth.
TEST(DefinitionModuleLayout, Tpdg010Placement) {
    std::vector<RuleCase> cases;
    for (const auto& [path, reported] : std::vector<std::pair<std::string, bool>>{
             {"shop/defs/jobs/nightly/job.py", true},
             {"shop/defs/jobs/nightly/extract.py", false},
             {"shop/defs/jobs/nightly/extract.py.py", false},
             {"shop/defs/jobs/nightly/_jobs.py", true},
             {"shop/defs/jobs/nightly.py", true},
             {"shop/defs/jobs/nightly/_helpers/io.py", false},
             {"shop/defs/jobs/nightly/_helpers/_io.py", true},
             {"shop/defs/jobs/nightly/_helpers/utils.py", true},
             {"shop/defs/jobs/nightly/_helpers/.py", false},
             {"shop/defs/schedules/daily/_cache.py", true},
             {"shop/defs/schedules/daily/_models.py", false},
             {"shop/defs/schedules/daily/_exceptions.py", false},
             {"shop/defs/schedules/daily/.py", false},
             {"shop/defs/jobs/__init__.py", false},
             {"shop/defs/jobs/nightly/__init__.py", false},
             {"shop/defs/jobs/nightly/_helpers/__init__.py", false},
             {"shop/defs/jobs/nightly/sub/__init__.py", true},
             {"shop/defs/jobs/nightly/sub/extract.py", true},
             {"shop/defs/sensors/a/_helpers/b/c.py", true},
             {"shop/defs/assets/nightly/job.py", false},
         }) {
        // Each path becomes its own project, so the rows cannot influence one another.
        cases.push_back(placed(path, "TPDG010", reported));
    }
    expect_cases(cases);
}

// A module of constants at an accepted place is also read for its names. An assigned name with a
// lower-case letter is reported, at the line of the assignment.
TEST(DefinitionModuleLayout, Tpdg010ConstantNames) {
    expect_cases({
        one_file("lower-case names", "shop/defs/schedules/daily/_constants.py",
                 "RETRY_LIMIT = 3\nretry_limit = 3\n", "TPDG010", {at("TPDG010", 2)}),
        // é and σ are lower case beyond ASCII; 中 has no case and Σ is upper case.
        one_file("Unicode lower case", "shop/defs/jobs/nightly/_constants.py",
                 "import os\nX\u00e9 = 1\nX\u4e2d = 2\nA\u03c3 = 3\n\u03a3 = 4\nA = b = 5\n"
                 "C: int = 6\nfor i in []:\n    pass\nD += 1\n",
                 "TPDG010", {at("TPDG010", 2), at("TPDG010", 4), at("TPDG010", 6)}),
        one_file("a constants module at the wrong depth", "shop/defs/jobs/_constants.py", "x = 1\n", "TPDG010",
                 {at("TPDG010", 1)}),
    });
}

// TPDG011 reports a from-import that reaches into the private support of a role package from
// outside its owner. The verdict needs both ends: the module imported and the path of the
// importing file.
TEST(PrivateSupportImports, Tpdg011) {
    // Shared by the first three cases, so the importing path alone decides: jobs/other is
    // reported, while jobs/nightly and its own _helpers are not.
    constexpr const char* kHelperImport = "from shop.defs.jobs.nightly._helpers.io import read\n";
    expect_cases({
        one_file("another package's helpers", "shop/defs/jobs/other/job.py", kHelperImport,
                 "TPDG011", {at("TPDG011", 1)}),
        one_file("its own helpers", "shop/defs/jobs/nightly/job.py", kHelperImport, "TPDG011",
                 {}),
        one_file("from inside the owner's helpers", "shop/defs/jobs/nightly/_helpers/more.py",
                 kHelperImport, "TPDG011", {}),
        one_file("a plain import", "shop/defs/jobs/other/job.py",
                 "import shop.defs.jobs.nightly._helpers.io\n", "TPDG011", {}),
        one_file("private support modules", "shop/defs/sensors/other/watch.py",
                 "from shop.defs.jobs.nightly._models import M\n"
                 "from shop.defs.jobs.nightly.extract import x\n"
                 "from shop.defs.assets.orders._helpers.io import y\n"
                 "from shop.defs.schedules._constants import Z\n"
                 "from shop.defs.jobs._types import T\n",
                 "TPDG011", {at("TPDG011", 1), at("TPDG011", 4), at("TPDG011", 5)}),
        one_file("in row order, any module", "shop/utils/x.py",
                 "def f():\n    from shop.defs.jobs.a._helpers import b\n", "TPDG011",
                 {at("TPDG011", 2, 4)}),
    });
}

// TPDG012 checks the layout of the resources package first and then the content of resource.py,
// which therefore has cases of its own below instead of a row in the table.
TEST(OperationalResourceLayout, Tpdg012) {
    std::vector<RuleCase> cases;
    // A resource package lies one level below resources, with _helpers and _classes as accepted
    // directories inside it. Paths that are too shallow or too deep are reported, including the
    // bare directory path in the last row, while asset_configs is left alone here and tested with
    // TPDG014.
    for (const auto& [path, reported] : std::vector<std::pair<std::string, bool>>{
             {"shop/defs/resources/__init__.py", true},
             {"shop/defs/resources/warehouse/duckdb/__init__.py", true},
             {"shop/defs/resources/warehouse/__init__.py", false},
             {"shop/defs/resources/warehouse/_helpers/__init__.py", false},
             {"shop/defs/resources/warehouse/_classes/__init__.py", false},
             {"shop/defs/resources/warehouse/client.py", true},
             {"shop/defs/resources/warehouse/models.py", false},
             {"shop/defs/resources/warehouse/constants.py.py", false},
             {"shop/defs/resources/warehouse/_helpers/resource.py", true},
             {"shop/defs/resources/warehouse/_helpers/io.py", false},
             {"shop/defs/resources/warehouse/_classes/classes.py", true},
             {"shop/defs/resources/warehouse/_classes/pool.py", false},
             {"shop/defs/resources/a/b/c/d.py", true},
             {"shop/defs/resources/client.py", true},
             {"shop/defs/resources/asset_configs/client.py", false},
             {"shop/defs/resources", true},
         }) {
        cases.push_back(placed(path, "TPDG012", reported));
    }
    expect_cases(cases);
    constexpr const char* kResource = "shop/defs/resources/warehouse/resource.py";
    expect_cases({
        one_file("one wiring function", kResource,
                 "@definitions\ndef defs():\n    return Definitions(resources={'db': Db()})\n",
                 "TPDG012", {}),
        one_file("CRLF and a dotted decorator", kResource,
                 "@dg.definitions\r\ndef defs():\r\n    return dg.Definitions(resources=R)\r\n",
                 "TPDG012", {}),
        one_file("without the keyword", kResource,
                 "@definitions\ndef defs():\n    return Definitions(assets=[])\n", "TPDG012",
                 {at("TPDG012", 1)}),
        one_file("the keyword spaced out", kResource,
                 "@definitions\ndef defs():\n    return Definitions(resources = R)\n", "TPDG012",
                 {at("TPDG012", 1)}),
        one_file("two wiring functions", kResource,
                 "@definitions\ndef a():\n    return D(resources=R)\n\n\n"
                 "@definitions\ndef b():\n    return D(resources=R)\n",
                 "TPDG012", {at("TPDG012", 1)}),
        one_file("an undecorated function", kResource,
                 "def defs():\n    return Definitions(resources=R)\n", "TPDG012",
                 {at("TPDG012", 1)}),
    });
}

// TPDG013 reports a cast wrapped around a call that yields definitions, at the column where cast
// begins: 7 after "defs = " and 4 after "p = ".
TEST(ProviderTypeHonesty, Tpdg013) {
    // The second source has no import of cast and is still reported, so the name as written is
    // enough. Its third line casts a plain value and passes, and the dotted typing.cast does not
    // match.
    expect_cases({
        one_file("a cast of a Definitions call", "shop/defs/jobs/nightly/job.py",
                 "from typing import cast\n\ndefs = cast(Definitions, Definitions(assets=[]))\n",
                 "TPDG013", {at("TPDG013", 3, 7)}),
        one_file("a cast of a definitions loader, CRLF", "shop/defs/sensors/watch.py",
                 "x = 1\r\np = cast(P, load_definitions(x))\r\nq = cast(int, y)\r\n", "TPDG013",
                 {at("TPDG013", 2, 4)}),
        one_file("typing.cast is another callee", "shop/defs/jobs/nightly/job.py",
                 "defs = typing.cast(Definitions, Definitions())\n", "TPDG013", {}),
        one_file("outside the role packages", "shop/defs/assets/orders/assets.py",
                 "defs = cast(Definitions, Definitions())\n", "TPDG013", {}),
    });
}

// TPDG014 has two parts, tested in turn: where files below asset_configs may lie, and how a config
// module pairs its class with its definitions function.
TEST(AssetConfigShape, Tpdg014) {
    std::vector<RuleCase> cases;
    // An empty models.py passes while an empty common.py is reported, so the name models.py is
    // exempt from the class checks that follow. The last row has the same file name in another
    // resource package and passes.
    for (const auto& [path, reported] : std::vector<std::pair<std::string, bool>>{
             {"shop/defs/resources/asset_configs/__init__.py", false},
             {"shop/defs/resources/asset_configs/_helpers/__init__.py", false},
             {"shop/defs/resources/asset_configs/_helpers/utils.py", true},
             {"shop/defs/resources/asset_configs/_helpers/_io.py", true},
             {"shop/defs/resources/asset_configs/_helpers/io.py", false},
             {"shop/defs/resources/asset_configs/_helpers/.py", false},
             {"shop/defs/resources/asset_configs/_helpers/deep/io.py", true},
             {"shop/defs/resources/asset_configs/models.py", false},
             {"shop/defs/resources/asset_configs/common.py", true},
             {"shop/defs/resources/warehouse/common.py", false},
         }) {
        cases.push_back(placed(path, "TPDG014", reported));
    }
    expect_cases(cases);

    // The file name matters: in pipeline.py the class must be named like OrdersPipelineConfig and
    // derive from ConfigurableResource, and a class failing either test is reported at its own
    // line. The cases for orders.py accept other bases.
    constexpr const char* kPipeline = "shop/defs/resources/asset_configs/pipeline.py";
    constexpr const char* kOrders = "shop/defs/resources/asset_configs/orders.py";
    expect_cases({
        one_file("a pipeline config wired in", kPipeline,
                 "import dagster\nclass OrdersPipelineConfig(ConfigurableResource):\n    pass\n\n\n"
                 "@definitions\ndef defs():\n    return D(resources={'c': OrdersPipelineConfig()})\n",
                 "TPDG014", {}),
        one_file("a pipeline config misnamed", kPipeline,
                 "import dagster\nclass OrdersConfig(ConfigurableResource):\n    pass\n\n\n"
                 "@definitions\ndef defs():\n    return D(resources={'c': OrdersConfig()})\n",
                 "TPDG014", {at("TPDG014", 2)}),
        one_file("a pipeline config on another base", kPipeline,
                 "import dagster\nclass OrdersPipelineConfig(dg.Config):\n    pass\n\n\n"
                 "@definitions\ndef defs():\n    return D(resources={'c': OrdersPipelineConfig()})\n",
                 "TPDG014", {at("TPDG014", 2)}),
        one_file("counts wrong: the path finding first, then each class", kOrders,
                 "import dagster\nclass AConfig(Base):\n    pass\nclass BBaseConfig(Base):\n"
                 "    pass\n@definitions\ndef defs():\n    return D(resources={'a': AConfig()})\n",
                 "TPDG014", {at("TPDG014", 1), at("TPDG014", 4), at("TPDG014", 7)}),
        one_file("no definitions function", kOrders,
                 "import dagster\nclass AConfig(Base):\n    pass\nclass BBaseConfig(Base):\n"
                 "    pass\n",
                 "TPDG014", {at("TPDG014", 1), at("TPDG014", 4)}),
        one_file("no config class", kOrders,
                 "class Orders:\n    pass\n@definitions\ndef defs():\n    pass\n", "TPDG014",
                 {at("TPDG014", 1)}),
        one_file("private and nested classes do not count", kOrders,
                 "class _Base:\n    pass\nclass OrdersConfig(_Base):\n    class Inner:\n"
                 "        pass\n@dg.definitions\ndef defs():\n    return D(c=OrdersConfig())\n",
                 "TPDG014", {}),
        one_file("the class not called by the definitions function", kOrders,
                 "class OrdersConfig(Config):\n    pass\n@definitions\ndef defs():\n"
                 "    return D(c=OrdersConfig)\n",
                 "TPDG014", {at("TPDG014", 4)}),
        one_file("a definitions decorator spanning lines, CRLF", kOrders,
                 "class OrdersConfig(Config):\r\n    pass\r\n@definitions(\r\n)\r\ndef defs():\r\n"
                 "    return D(c=OrdersConfig())\r\n",
                 "TPDG014", {at("TPDG014", 1)}),
    });
}

}  // namespace
}  // namespace tovra::native::dagster::testing
