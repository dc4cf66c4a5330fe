/*
 * Runs the placement codes TPDG016, TPDG017 and TPDG025 over small Python sources and compares the
 * complete lists of findings. run_as puts one source at a chosen path, sets the role and returns
 * what the given code reports. The first tests share one source and vary the role or the path; the
 * alias test uses a second source under special file names. The last test asks private_alias
 * directly, with a context that holds nothing but path parts.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/dagster/placement/placement.hpp"
#include "native/dagster/support/project_plane.hpp"

namespace tovra::native::dagster::testing {
namespace {

Findings run_as(std::string_view code, std::string_view path, std::string_view source,
                std::optional<std::string> role = std::nullopt) {
    Project project;
    project.add(std::string(path), source);
    auto context = project.context(path);
    // This replaces whatever role the project gave the context, also when the caller passes none,
    // so the role under test is exactly the argument.
    context.role = std::move(role);
    return project.findings(path, {std::string(code)}, context);
}

// One module with a declaration of every kind, and the lines where each stands.
constexpr const char* kDeclarations =
    "from dataclasses import dataclass\n"
    "from typing import NewType, TypedDict\n"
    "@dataclass\n"
    "class Order:\n"  // 4: model
    "    id: int\n"
    "class OrderError(Exception):\n"  // 6: exception
    "    pass\n"
    "class _Row(TypedDict):\n"  // 8: private type class
    "    id: int\n"
    "OrderId = NewType('OrderId', int)\n"  // 10: type alias
    "type Ids = list[OrderId]\n"           // 11: type statement
    "def build():\n"
    "    class Late(ValueError):\n"  // 13: nested exception
    "        pass\n"
    "LIMIT = 3\n";  // 15

TEST(Placement, DeclarationsOutsideTheirRoleAreReportedWhereTheyStand) {
    EXPECT_EQ(run_as("TPDG016", kJob, kDeclarations), (Findings{at("TPDG016", 4, 0)}));
    EXPECT_EQ(run_as("TPDG017", kJob, kDeclarations),
              (Findings{at("TPDG017", 6, 0), at("TPDG017", 13, 4)}));
    EXPECT_EQ(run_as("TPDG025", kJob, kDeclarations),
              (Findings{at("TPDG025", 8, 0), at("TPDG025", 10, 0), at("TPDG025", 11, 0)}));
}

TEST(Placement, ModulesOfTheRoleAndTestModulesAreFree) {
    EXPECT_EQ(run_as("TPDG016", kJob, kDeclarations, "models"), Findings{});
    EXPECT_EQ(run_as("TPDG017", kJob, kDeclarations, "exceptions"), Findings{});
    EXPECT_EQ(run_as("TPDG025", kJob, kDeclarations, "types"), Findings{});
    // Another role does not free a module.
    EXPECT_EQ(run_as("TPDG016", kJob, kDeclarations, "types"), (Findings{at("TPDG016", 4, 0)}));
    // No role is passed here, so only the path under tests/ sets these runs apart from the
    // reported ones above.
    for (const char* code : {"TPDG016", "TPDG017", "TPDG025"}) {
        EXPECT_EQ(run_as(code, "tests/unit/test_a.py", kDeclarations), Findings{}) << code;
    }
}

TEST(Placement, AliasFilesHoldImportsAndTheirOwnDeclarationsOnly) {
    const char* aliases =
        "from typing import TYPE_CHECKING, NewType, Protocol\n"
        "if TYPE_CHECKING:\n"  // 2
        "    from shop.defs import Order\n"
        "type OrderId = int\n"       // 4
        "class Reader(Protocol):\n"  // 5: type class
        "    pass\n"
        "class ReadError(Exception):\n"  // 7: exception class
        "    pass\n"
        "@dataclass\n"
        "class Order:\n"  // 10: model class
        "    id: int\n"
        "Key = NewType('Key', str)\n"  // 12
        "LIMIT = 3\n";                 // 13
    struct Case {
        const char* code;
        const char* file;
        std::vector<std::uint32_t> lines;
    };
    const std::vector<Case> cases = {
        {"TPDG016", "_models.py", {2, 4, 5, 7, 12, 13}},
        {"TPDG017", "_exceptions.py", {2, 4, 5, 10, 12, 13}},
        {"TPDG025", "_types.py", {7, 10, 12, 13}},
    };
    for (const auto& c : cases) {
        for (const char* role_package : {"jobs", "schedules", "sensors"}) {
            const std::string path =
                std::string("src/shop/defs/") + role_package + "/nightly/" + c.file;
            Findings expected;
            for (const std::uint32_t line : c.lines) {
                expected.push_back(at(c.code, line, 0));
            }
            EXPECT_EQ(run_as(c.code, path, aliases), expected) << path;
        }
    }
}

// The accepted shape has four parts: defs, a role package, one folder and the file. Most rejected
// rows break one thing, such as the folder level, the first part, the extension or the leading
// underscore; assets fails as a package here although jobs and sensors pass.
TEST(Placement, PrivateAliasFilesOnlyDirectlyBelowARolePackage) {
    struct Case {
        std::vector<std::string> parts;
        bool alias;
    };
    const std::vector<Case> cases = {
        {{"defs", "jobs", "nightly", "_models.py"}, true},
        {{"defs", "sensors", "nightly", "_models.py"}, true},
        {{"defs", "assets", "nightly", "_models.py"}, false},
        {{"defs", "jobs", "_models.py"}, false},
        {{"defs", "jobs", "nightly", "deep", "_models.py"}, false},
        {{"app", "jobs", "nightly", "_models.py"}, false},
        {{"defs", "jobs", "nightly", "_models.pyi"}, false},
        {{"defs", "jobs", "nightly", "models.py"}, false},
    };
    for (const auto& c : cases) {
        rules::engine::NativeRuleContext context;
        context.module_parts = c.parts;
        EXPECT_EQ(placement::private_alias(context, "models"), c.alias)
            << ::testing::PrintToString(c.parts);
    }
}

}  // namespace
}  // namespace tovra::native::dagster::testing
