/*
 * Tests TPDG024, which reports calls that start processes or open connections while a project's
 * definitions are being loaded. Each test builds a project in memory and compares the findings for
 * one module, mostly through discovered. The walk starts at module-level calls and at functions
 * decorated with definitions, then follows calls through imports into other modules of the
 * package, so a finding may lie in another file than the one asked about. Later tests cover the
 * option that approves functions, its error messages, and chains long enough to break a recursive
 * walk.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/dagster/support/project_plane.hpp"

namespace tovra::native::dagster::testing {
namespace {

// The key of the option below the rule's code. The error texts expected further down spell the
// name out, so they must change together with it.
constexpr std::string_view kOption = "approved_loader_boundaries";

// Evaluates this one rule for the module at the path. Without an option the key is not set at all,
// which differs from an empty string: that is set and refused as invalid JSON.
Findings discovered(const Project& project, std::string_view path,
                    std::optional<std::string> option = std::nullopt) {
    // A local context, so an option set for one call does not carry over to the next one on the
    // same project.
    auto context = project.context(path);
    // Tests whether an option was given, not whether its text is empty.
    if (option) {
        context.options["TPDG024"][std::string(kOption)] = *option;
    }
    return project.findings(path, {"TPDG024"}, context);
}

// Names the file in the finding, which is needed because the walk can end in another module than
// the requested one. The test of modules outside the plane uses at instead, without a path.
NativeFaultRow in(std::string_view path, std::uint32_t line, std::uint32_t column) {
    return path_finding("TPDG024", std::string(path), line, column);
}

TEST(AutoloadExternalDiscovery, ModuleLevelCallsOfTheModule) {
    const Project project{{std::string(kJob),
                           "import subprocess\n"
                           "subprocess.run(cmd)\n"
                           "def later():\n"
                           "    subprocess.run(cmd)\n"}};
    EXPECT_EQ(discovered(project, kJob), (Findings{in(kJob, 2, 0)}));
    // An empty list is valid and approves nothing, so the result equals that of a missing option.
    EXPECT_EQ(discovered(project, kJob, "[]"), (Findings{in(kJob, 2, 0)}));
}

// A function decorated with definitions counts as run on load, with a plain or a dotted decorator,
// and so does what it calls. Defining inner does not call it, so its body stays out.
TEST(AutoloadExternalDiscovery, ProvidersAndTheFunctionsTheyReach) {
    const char* source =
        "import requests\n"
        "def build():\n"
        "    return requests.get(url)\n"  // 3
        "@definitions\n"
        "def defs():\n"
        "    build()\n"
        "    def inner():\n"
        "        requests.post(url)\n"  // 8: nested in a provider, never run
        "@dg.definitions(name='x')\n"
        "def more():\n"
        "    build()\n"
        "    defs()\n"
        "def unused():\n"
        "    requests.put(url)\n";  // 14: not reached
    const Project project{{std::string(kJob), source}};
    // Two providers reach build: it is entered once and reported once.
    EXPECT_EQ(discovered(project, kJob), (Findings{in(kJob, 3, 11)}));
    // An approval names the function by its full module path. The bare name build in the next
    // check does not match.
    EXPECT_EQ(discovered(project, kJob, R"(["shop.defs.jobs.nightly.job.build"])"), Findings{});
    // Approved names that match nothing change nothing; duplicates collapse.
    EXPECT_EQ(discovered(project, kJob, R"(["shop.x.build", "shop.x.build", "build"])"),
              (Findings{in(kJob, 3, 11)}));
}

// Follows one provider into three modules through different import forms: a function, a module and
// an alias. The import of os inside helper is resolved too. Findings come sorted by path and then
// by line, not in the order of the calls: ping is called before save but get in net.py is first
// reached through io.py.
TEST(AutoloadExternalDiscovery, ChainsThroughSeveralModulesOrderedByPath) {
    const Project project{
        {std::string(kJob),
         "from shop.utils.io import fetch\n"
         "from shop.utils import net\n"
         "import shop.utils.store as store\n"
         "from other.lib import go\n"
         "@definitions\n"
         "def defs():\n"
         "    fetch()\n"
         "    net.ping()\n"
         "    store.save()\n"
         "    go()\n"},
        {"src/shop/utils/io.py",
         "from shop.utils.net import get\n"
         "def fetch():\n"
         "    helper()\n"
         "    return get()\n"
         "def helper():\n"
         "    import os\n"
         "    os.system('x')\n"},  // 7
        {"src/shop/utils/net.py",
         "import httpx\n"
         "import socket\n"
         "def get():\n"
         "    return httpx.get(url)\n"  // 4
         "def ping():\n"
         "    s = socket.socket()\n"  // 6
         "    get()\n"},
        {"src/shop/utils/store.py",
         "from boto3 import client\n"
         "class Store:\n"
         "    def save(self):\n"
         "        client('s3')\n"},  // 4: a method of the name counts
        // Outside the package: never entered.
        {"src/shop/other/lib.py", "import subprocess\ndef go():\n    subprocess.run(x)\n"},
    };
    // other.lib lies outside the package: the walk does not look for it.
    EXPECT_EQ(discovered(project, kJob),
              (Findings{in("src/shop/utils/io.py", 7, 4), in("src/shop/utils/net.py", 4, 11),
                        in("src/shop/utils/net.py", 6, 8), in("src/shop/utils/store.py", 4, 8)}));
    // An approved function ends its branch; what is reached another way is still reported.
    EXPECT_EQ(discovered(project, kJob, R"(["shop.utils.net.get", "shop.utils.io.helper"])"),
              (Findings{in("src/shop/utils/net.py", 6, 8), in("src/shop/utils/store.py", 4, 8)}));
    // helper and get are reached solely through fetch and ping, so approving the three functions
    // the provider calls also silences what lies behind them.
    EXPECT_EQ(
        discovered(project, kJob,
                   R"(["shop.utils.io.fetch", "shop.utils.net.ping", "shop.utils.store.save"])"),
        Findings{});
}

// The call go() stands at module level, where the walk would follow it into a module of the
// package. Here it must stop, even though a file with a matching ending exists below tests.
TEST(AutoloadExternalDiscovery, PackageOwnersOnly) {
    const Project project{
        {std::string(kJob), "from other.lib import go\ngo()\n"},
        {"tests/other/lib.py", "import subprocess\ndef go():\n    subprocess.run(x)\n"},
    };
    // tests/other/lib.py is the module tests.other.lib; other.lib is nowhere and outside anyway.
    EXPECT_EQ(discovered(project, kJob), Findings{});
}

TEST(AutoloadExternalDiscovery, CyclesOfCallsEnd) {
    const Project project{
        {std::string(kJob),
         "from shop.utils.loop import ping\n"
         "@definitions\n"
         "def defs():\n"
         "    ping()\n"
         "    defs()\n"},  // a call back into the provider
        {"src/shop/utils/loop.py",
         "import requests\n"
         "from shop.defs.jobs.nightly.job import defs\n"
         "def ping():\n"
         "    pong()\n"
         "    defs()\n"
         "def pong():\n"
         "    ping()\n"
         "    pong()\n"
         "    requests.get(url)\n"},  // 9
    };
    EXPECT_EQ(discovered(project, kJob), (Findings{in("src/shop/utils/loop.py", 9, 4)}));
}

// Checks which names count as external calls once imports are resolved: with "import requests as
// r", r.get is read as requests.get. Rows with false hold near misses from the same libraries,
// such as urllib.parse or sqlalchemy's select.
TEST(AutoloadExternalDiscovery, EachSinkFamilyThroughTheImports) {
    struct Case {
        const char* source;
        bool sink;
    };
    const std::vector<Case> cases = {
        {"import subprocess\nsubprocess.Popen(x)\n", true},
        {"from subprocess import run\nrun(x)\n", true},
        {"import requests as r\nr.get(x)\n", true},
        {"import httpx\nhttpx.Client()\n", true},
        {"import aiohttp\naiohttp.ClientSession()\n", true},
        {"from urllib.request import urlopen\nurlopen(x)\n", true},
        {"import urllib.parse\nurllib.parse.quote(x)\n", false},
        {"import boto3\nboto3.client('s3')\n", true},
        {"import paramiko\nparamiko.SSHClient()\n", true},
        {"from fabric import Connection\nConnection(h)\n", true},
        {"import redis\nredis.Redis()\n", true},
        {"import pymongo\npymongo.MongoClient()\n", true},
        {"from sqlalchemy import create_engine\ncreate_engine(u)\n", true},
        {"from sqlalchemy import select\nselect(t)\n", false},
        {"from sqlalchemy.ext.asyncio import create_async_engine\ncreate_async_engine(u)\n", true},
        {"import os\nos.system(x)\n", true},
        {"import os\nos.popen(x)\n", true},
        // The prefixes are plain text: a longer name that begins with one matches.
        {"import os\nos.system_info(x)\n", true},
        {"import os.path as osp\nosp.join(a, b)\n", false},
        {"import socket\nsocket.create_connection(a)\n", true},
        {"import duckdb\nduckdb.connect(p)\n", true},
        {"import duckdb\nduckdb.sql(q)\n", false},
        {"import mylib\nmylib.connect()\n", false},
        {"from sqlite3 import connect\nconnect(p)\n", true},
        {"import asyncpg\nasyncpg.create_pool(d)\n", true},
        {"from snowflake import connector\nconnector.connect()\n", true},
        {"import redshift_connector as rc\nrc.connect()\n", true},
        // A name no import binds stays as written.
        {"x = 1\nsubprocess.run(x)\n", true},
        {"x = 1\nrun(x)\n", false},
    };
    for (const auto& c : cases) {
        const Project project{{std::string(kJob), c.source}};
        const Findings expected = c.sink ? Findings{in(kJob, 2, 0)} : Findings{};
        EXPECT_EQ(discovered(project, kJob), expected) << c.source;
    }
}

// Crosses twelve database drivers with three calls, giving 36 projects. A driver missing from the
// rule's list fails on connect and create_pool, while cursor guards against a match on the driver
// name alone.
TEST(AutoloadExternalDiscovery, EveryDriverConnects) {
    for (const char* driver :
         {"ibis", "duckdb", "pyodbc", "asyncpg", "psycopg", "pymssql", "pymysql", "sqlite3",
          "oracledb", "psycopg2", "snowflake", "redshift_connector"}) {
        for (const char* call : {"connect", "create_pool", "cursor"}) {
            // The first piece must be a std::string, as two C strings cannot be joined with a plus
            // sign.
            const std::string source =
                std::string("import ") + driver + "\n" + driver + "." + call + "()\n";
            const Project project{{std::string(kJob), source}};
            // Compared as a string_view because comparing the pointer with a literal would compare
            // addresses instead of text.
            const bool sink = std::string_view(call) != "cursor";
            EXPECT_EQ(discovered(project, kJob), sink ? Findings{in(kJob, 2, 0)} : Findings{})
                << source;
        }
    }
}

// The paths cover a module outside defs and _script.py at two depths. The source would be reported
// elsewhere, so an empty result shows that the rule leaves these modules alone.
TEST(AutoloadExternalDiscovery, OnlyModulesBelowDefsOtherThanScripts) {
    const char* source = "import subprocess\nsubprocess.run(x)\n";
    for (const char* path : {"src/shop/defs/jobs/nightly/_script.py", "src/shop/utils/io.py",
                             "src/shop/defs/_script.py"}) {
        const Project project{{path, source}};
        EXPECT_EQ(discovered(project, path), Findings{}) << path;
        // Not even an unreadable option is reported there.
        EXPECT_EQ(discovered(project, path, "not json"), Findings{}) << path;
    }
    // The package file of defs itself is within the rule's reach, which marks the upper edge of
    // the range.
    const Project project{{"src/shop/defs/__init__.py", source}};
    EXPECT_EQ(discovered(project, "src/shop/defs/__init__.py"),
              (Findings{in("src/shop/defs/__init__.py", 2, 0)}));
}

// The source is handed in with the request and is not a file of the project. In this mode the rule
// reads the module's own top-level calls and follows neither the imported get nor the provider.
TEST(AutoloadExternalDiscovery, ModulesOutsideThePlaneReportTheirModuleLevelCalls) {
    const Project project{
        {"src/shop/utils/helper.py", "import requests\ndef get():\n    requests.get(u)\n"}};
    auto context = project.context(kJob);
    const char* source =
        "import subprocess, requests\n"
        "from shop.utils.helper import get\n"
        "get()\n"  // not followed outside the plane
        "requests.get(u); subprocess.run(x)\n"
        "@definitions\n"
        "def defs():\n"
        "    subprocess.run(y)\n"  // provider calls are not read
        "x = [subprocess.call(a), subprocess.call(b)]\n";
    const auto result = project.evaluate_outside(source, {"TPDG024"}, context);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value(), (Findings{at("TPDG024", 4, 0), at("TPDG024", 4, 17),
                                        at("TPDG024", 8, 5), at("TPDG024", 8, 25)}));
}

TEST(AutoloadExternalDiscovery, TheOwnModuleByNameThenByPath) {
    // The request's file is not a project file, but a project module has its name: the walk
    // starts there, reading the request's calls through that module's imports.
    Project project{{std::string(kJob), "import subprocess as sp\n"}};
    auto context = project.context(kJob);
    const auto by_name = project.evaluate_outside("sp.run(x)\n", {"TPDG024"}, context);
    ASSERT_TRUE(by_name);
    EXPECT_EQ(by_name.value(), (Findings{in(kJob, 1, 0)}));
    // Another package: no module of the name, but one of the path.
    context.package = "store";
    // With the package changed, the lookup by name fails and the path leads to the same module, so
    // the finding must be identical.
    const auto by_path = project.evaluate_outside("sp.run(x)\n", {"TPDG024"}, context);
    ASSERT_TRUE(by_path);
    EXPECT_EQ(by_path.value(), (Findings{in(kJob, 1, 0)}));
}

// An option that cannot be read must fail the whole evaluation with a message that says where,
// instead of being treated as an empty list. The project holds a call that would be reported, so a
// silent fallback would show as a result.
TEST(AutoloadExternalDiscovery, UnreadableOptionsFailTheRequest) {
    const Project project{{std::string(kJob), "import subprocess\nsubprocess.run(x)\n"}};
    struct Case {
        const char* option;
        const char* description;
    };
    // Lines, columns and elements in these messages count from 1, unlike the columns of findings.
    // Columns count bytes: the three-byte mark and a space put the bracket at 5 and the number at
    // 6. Text cut short is reported one past its end, so the five bytes of ["a", give column 6.
    // Commas and brackets inside strings do not count as elements, so true is element 3. Two
    // levels of nesting are still read, which is why ["a", ["b"]] gets the message about its
    // element and not the one about depth.
    const std::vector<Case> cases = {
        // Not JSON.
        {"not json", "expected a JSON array of strings; parse error at line 1, column 2"},
        {"[\"a\",", "expected a JSON array of strings; parse error at line 1, column 6"},
        {"[\"a\"]]", "expected a JSON array of strings; parse error at line 1, column 6"},
        {"", "expected a JSON array of strings; parse error at line 1, column 1"},
        {"[\"\xff\"]", "expected a JSON array of strings; parse error at line 1, column 3"},
        // Another kind of value.
        {"{}", "expected a JSON array of strings, found an object at line 1, column 1"},
        {"\n  \"shop.a.b\"",
         "expected a JSON array of strings, found a string at line 2, column 3"},
        {"null", "expected a JSON array of strings, found null at line 1, column 1"},
        {"7", "expected a JSON array of strings, found a number at line 1, column 1"},
        // An element that is not a string.
        {"[1]",
         "expected a JSON array of strings, found a number as element 1 at line 1, column 2"},
        {"[\"a,]\", \"b\",\n  true]",
         "expected a JSON array of strings, found a boolean as element 3 at line 2, column 3"},
        {"[\"a\", [\"b\"]]",
         "expected a JSON array of strings, found an array as element 2 at line 1, column 7"},
        {"\xEF\xBB\xBF [1]",
         "expected a JSON array of strings, found a number as element 1 at line 1, column 6"},
        {"[{\"a\": 1}]",
         "expected a JSON array of strings, found an object as element 1 at line 1, column 2"},
        // What the reader refuses of any JSON text.
        {"[[[\"a\"]]]",
         "expected a JSON array of strings; lists and objects nest deeper than 2 levels at line "
         "1, column 3"},
        {"[\"a\",\n [[\"b\"]]]",
         "expected a JSON array of strings; lists and objects nest deeper than 2 levels at line "
         "2, column 3"},
        {"[1.5]", "expected a JSON array of strings; the number 1.5 is not an integer"},
    };
    for (const auto& c : cases) {
        auto context = project.context(kJob);
        context.options["TPDG024"][std::string(kOption)] = c.option;
        const auto result = project.evaluate(kJob, {"TPDG024"}, context);
        // Stops the test if an option is accepted, since the next check reads the error, which a
        // success does not have.
        ASSERT_FALSE(result) << c.option;
        // Compares the beginning alone, so text after the description does not break the test.
        EXPECT_TRUE(result.error().starts_with(
            std::string("Invalid approved_loader_boundaries option: ") + c.description))
            << c.option << "\n"
            << result.error();
    }
}

// A million open brackets would overflow the stack of a reader that calls itself for each level.
// The module is empty, so the error also shows that the option is read when there is no call to
// judge.
TEST(AutoloadExternalDiscovery, DeepNestingInTheOptionIsRefusedWithoutRecursion) {
    const Project project{{std::string(kJob), ""}};
    auto context = project.context(kJob);
    context.options["TPDG024"][std::string(kOption)] = std::string(1'000'000, '[');
    const auto result = project.evaluate(kJob, {"TPDG024"}, context);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("Invalid approved_loader_boundaries option: "));
}

// f0 calls f1, which calls f2, ... and the last one reaches a subprocess: the walk follows the
// chain to its end without growing the stack.
TEST(AutoloadExternalDiscovery, CallChainsThousandsOfFunctionsLong) {
    // Long enough that a walk using one stack frame or more per call would be at risk.
    constexpr int kLength = 5000;
    std::string chain = "import subprocess\n";
    for (int i = 0; i < kLength; ++i) {
        chain += "def f" + std::to_string(i) + "():\n    ";
        // The last function makes the external call in place of calling a successor that does not
        // exist.
        chain += i + 1 < kLength ? "f" + std::to_string(i + 1) + "()\n" : "subprocess.run(x)\n";
    }
    const Project project{
        {std::string(kJob),
         "from shop.utils.chain import f0\n@definitions\ndef defs():\n    f0()\n"},
        {"src/shop/utils/chain.py", chain},
    };
    EXPECT_EQ(discovered(project, kJob),
              (Findings{in("src/shop/utils/chain.py", 2 * kLength + 1, 4)}));
    // Approving any link cuts the chain there.
    EXPECT_EQ(discovered(project, kJob, R"(["shop.utils.chain.f4321"])"), Findings{});
}

// The same across modules: module m<i> calls into m<i+1>.
TEST(AutoloadExternalDiscovery, CallChainsAcrossHundredsOfModules) {
    // Each module names its function step, so the walk has to tell functions apart by module as
    // well as by name. If it remembered the bare name, it would stop after the first one.
    constexpr int kModules = 600;
    Project project;
    project.add(std::string(kJob), "from shop.chain.m0 import step\nstep()\n");
    for (int i = 0; i < kModules; ++i) {
        const std::string next = "shop.chain.m" + std::to_string(i + 1);
        // Modules 0 to 598 import their successor under the same alias, nxt, which must be
        // resolved by the imports of the module being read. Module 599 opens the socket and ends
        // the chain.
        const std::string body =
            i + 1 < kModules ? "import " + next + " as nxt\ndef step():\n    nxt.step()\n"
                             : std::string("import socket\ndef step():\n    socket.socket()\n");
        project.add("src/shop/chain/m" + std::to_string(i) + ".py", body);
    }
    EXPECT_EQ(discovered(project, kJob),
              (Findings{in("src/shop/chain/m" + std::to_string(kModules - 1) + ".py", 3, 4)}));
}

}  // namespace
}  // namespace tovra::native::dagster::testing
