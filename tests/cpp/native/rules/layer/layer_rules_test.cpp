/*
 * Runs the TFL rules over short Python sources whose meaning depends on where the importing file
 * sits. A layered context gives that place as module parts below the package "app", and answers
 * recorded in it stand for facts about the project's files. Most rules judge the imports of the
 * one source given; TFL105 instead judges a plane of project modules built by the test. Expected
 * lists are compared in order, so the order in which a rule visits statements is part of what is
 * checked.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/layer/helper_classes.hpp"
#include "native/rules/layer/layer_context.hpp"

namespace tovra::native::rules::layer {
namespace {

using engine::Findings;
using engine::location_fault;
using engine::message_fault;
using testing::answer_true;
using testing::findings_with_plane;
using testing::layered_context;

// Evaluates one code with an empty project plane. A rule error surfaces as an exception from the
// helper, so it cannot pass for an empty list of findings.
Findings findings(std::string_view source, std::string code,
                  const engine::NativeRuleContext& context) {
    return findings_with_plane(source, {std::move(code)}, context);
}

TEST(LayerRules, RelativeAndStarImportsAtTheirStatements) {
    const auto context = layered_context({"billing", "service.py"});
    const char* source =
        "from . import x\n"
        "from .sibling import y\n"
        "from app.util import *\n"
        "import app.util\n";
    EXPECT_EQ(findings(source, "TFL001", context),
              (Findings{location_fault("TFL001", 1, 0), location_fault("TFL001", 2, 0)}));
    EXPECT_EQ(findings(source, "TFL002", context), (Findings{location_fault("TFL002", 3, 0)}));
}

TEST(LayerRules, InternalsOfSiblingSubdomainsAndOtherDomains) {
    struct Case {
        // The importing file's place below "app"; the same import can be allowed or reported
        // depending on it.
        std::vector<std::string> parts;
        std::string source;
        std::string code;
        Findings expected;
    };
    // In the first case the importer is in app.billing.invoices and the target in
    // app.billing.payments, two subdomains of one domain, so "core" is internal but "models" is
    // open. From the same file, ".." means app.billing, and "..payments.core" becomes
    // app.billing.payments.core. TFL102 applies the like test between domains: app.shipping.core
    // is reported, app.shipping.types is not, and a module outside "app" is ignored.
    const std::vector<Case> cases = {
        {{"billing", "invoices", "service.py"}, "from app.billing.payments.core import X\n", "TFL101",
         {message_fault("TFL101", "import 'app.billing.payments.core' reaches into sibling internals", 1, 0)}},
        {{"billing", "invoices", "service.py"}, "from app.billing.payments.models import X\n", "TFL101", {}},
        // A relative import resolves against the importer's package first.
        {{"billing", "invoices", "service.py"}, "from ..payments.core import X\n", "TFL101",
         {message_fault("TFL101", "import 'app.billing.payments.core' reaches into sibling internals", 1, 0)}},
        {{"billing", "service.py"}, "import app.shipping.core\n", "TFL102",
         {message_fault("TFL102",
                        "import 'app.shipping.core' reaches into internal structure of 'app.shipping'",
                        1, 0)}},
        {{"billing", "service.py"}, "import app.shipping.types\n", "TFL102", {}},
        {{"billing", "service.py"}, "import other.thing\n", "TFL102", {}},
        // Only the first offending target of a statement is reported.
        {{"billing", "service.py"}, "import app.shipping.core, app.orders.core\n", "TFL102",
         {message_fault("TFL102",
                        "import 'app.shipping.core' reaches into internal structure of 'app.shipping'",
                        1, 0)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findings(c.source, c.code, layered_context(c.parts)), c.expected) << c.source;
    }
}

TEST(LayerRules, AnsweredPackageTargetsClassifyAsPackages) {
    // app.shipping is a module of the top package unless it is answered as a package, when it
    // becomes the domain itself and the import reaches into it.
    auto context = layered_context({"billing", "service.py"});
    const char* source = "import app.shipping\n";
    EXPECT_EQ(findings(source, "TFL102", context), Findings{});
    // The path joins the configured root folder "src/app" with the target's own __init__.py. The
    // key must match the rule's question exactly, both operation and path, or the import stays
    // unanswered and passes as above.
    answer_true(context, "exists", "src/app/shipping/__init__.py");
    EXPECT_EQ(findings(source, "TFL102", context),
              (Findings{message_fault(
                  "TFL102", "import 'app.shipping' reaches into internal structure of 'app.shipping'",
                  1, 0)}));
}

TEST(LayerRules, PrivateMainEntriesOfOtherDomainsThatExist) {
    const char* source =
        "from app.billing.main import _runner\n"
        "from app.billing.main import __version__\n";
    auto context = layered_context({"orders", "service.py"});
    EXPECT_EQ(findings(source, "TFL104", context), Findings{}) << "unanswered passes";
    answer_true(context, "is_file", "src/app/billing/main/_runner.py");
    const Findings expected = {message_fault(
        "TFL104", "import 'app.billing.main._runner' reaches a domain-private main entry", 1, 0)};
    EXPECT_EQ(findings(source, "TFL104", context), expected);
    // The same answer is given to a file inside billing, so only the importer's domain differs and
    // the entry is open to it.
    auto same_domain = layered_context({"billing", "service.py"});
    answer_true(same_domain, "is_file", "src/app/billing/main/_runner.py");
    EXPECT_EQ(findings(source, "TFL104", same_domain), Findings{});
}

TEST(LayerRules, OwnPackageAndToolingImportsOnlyInTheRuntimeScope) {
    auto context = layered_context({"billing", "service.py"});
    context.tooling_packages = {"tools"};
    const char* source =
        "import app\n"
        "from app.billing import x\n"
        "from app import y\n"
        "import tools.build\n"
        "from tools import run\n"
        "from .tools import z\n";
    EXPECT_EQ(findings(source, "TFL103", context),
              (Findings{location_fault("TFL103", 3, 0), location_fault("TFL103", 1, 0)}))
        << "from-imports come first among the import rows";
    EXPECT_EQ(findings(source, "TFL301", context),
              (Findings{location_fault("TFL301", 5, 0), location_fault("TFL301", 4, 0)}));
    // The first element spells out its type because the loop deduces the list's element type from
    // it; a nested brace list alone gives nothing to deduce from. The package's own __init__.py
    // and files under rules/exemplars may import from the bare package.
    for (const std::vector<std::string>& exempt :
         {std::vector<std::string>{"__init__.py"}, {"rules", "exemplars", "x.py"}}) {
        EXPECT_EQ(findings(source, "TFL103", layered_context(exempt)), Findings{});
    }
    auto tooling = layered_context({"build.py"}, "tooling");
    tooling.tooling_packages = {"tools"};
    EXPECT_EQ(findings(source, "TFL103", tooling), Findings{});
    EXPECT_EQ(findings(source, "TFL301", tooling), Findings{});
}

TEST(LayerRules, PrivateClassesOutOfHelpersModules) {
    // The importing file has the scope "test" and belongs to another domain than the helpers it
    // uses.
    const auto context = layered_context({"orders", "service.py"}, "test");
    const char* source =
        "from app.billing._helpers import _Parser\n"  // 1: at the import
        "from app.billing._helpers import tools\n"    // 2: binds tools
        "from app.billing import _helpers as h\n"     // 3: no _helpers in the module path
        "import app.billing._helpers.tools as t\n"    // 4: binds t
        "tools._Parser()\n"                           // 5
        "h._Parser()\n"                               // 6: not reported
        "t._Parser\n"                                 // 7
        "t._lower\n";                                 // 8: not a class name
    // Events come breadth first: the bare access of line 7 lies shallower than the call's.
    EXPECT_EQ(findings(source, "TFL110", context),
              (Findings{location_fault("TFL110", 1, 0), location_fault("TFL110", 7, 0),
                        location_fault("TFL110", 5, 0)}));
}

// The character after a single leading underscore must be uppercase, and it is read as a whole
// UTF-8 character, not a byte. In "__Parser" that character is another underscore, and in "_"
// there is none.
TEST(LayerRules, PrivateClassNamesFollowUnicodeCase) {
    EXPECT_TRUE(is_private_class_name("_Parser"));
    EXPECT_TRUE(is_private_class_name("_\xc3\x89tat"));  // É
    EXPECT_FALSE(is_private_class_name("_\xc3\xa9tat"));  // é
    EXPECT_FALSE(is_private_class_name("_"));
    EXPECT_FALSE(is_private_class_name("__Parser"));
    EXPECT_FALSE(is_private_class_name("Parser"));
}

// For modules of the plane, parts are the full dotted name without ".py", such as {"app",
// "billing", "main", "api"}. The context's module parts differ: they leave out "app" and keep the
// file name.
engine::NativeProjectModule project_module(std::string path, std::string scope,
                                           std::vector<std::string> parts, std::string_view source) {
    return {std::move(path), std::move(scope), std::move(parts), testing::parsed(source)};
}

TEST(LayerRules, PublicMainEntriesNeedAnImporterOutsideTheirDomain) {
    const std::string entry_path = "src/app/billing/main/api.py";
    // Builds a plane that always holds the public entry api and the private _private, then adds
    // the given importers. No case imports _private, yet it is never expected in the findings, so
    // a leading underscore keeps a main module out of this rule.
    const auto plane_with = [&](std::vector<engine::NativeProjectModule> importers,
                                std::vector<std::string> entry_points = {}) {
        engine::NativeProjectPlane plane;
        plane.modules.push_back(
            project_module(entry_path, "root", {"app", "billing", "main", "api"}, "x = 1\n"));
        plane.modules.push_back(
            project_module("src/app/billing/main/_private.py", "root",
                           {"app", "billing", "main", "_private"}, "x = 1\n"));
        for (auto& module : importers) {
            plane.modules.push_back(std::move(module));
        }
        plane.entrypoint_modules = std::move(entry_points);
        return plane;
    };
    // The fault carries the entry's own path and position 0, 0, since it concerns the whole file
    // and not a statement in the evaluated source.
    const Findings unimported = {engine::NativeFaultRow{
        "TFL105", "public main entry has no importer outside its owning domain", std::nullopt,
        entry_path, 0, 0}};
    const auto context = layered_context({"orders", "anything.py"});
    // The source is empty, so whatever is reported comes from the plane.
    const auto judge = [&](const engine::NativeProjectPlane& plane) {
        return findings_with_plane("", {"TFL105"}, context, plane);
    };
    // An importer within billing does not count; the next cases clear the entry through another
    // domain, a tooling file and a listed entry point in turn.
    EXPECT_EQ(judge(plane_with({project_module("src/app/billing/service.py", "root",
                                               {"app", "billing", "service"},
                                               "from app.billing.main import api\n")})),
              unimported);
    EXPECT_EQ(judge(plane_with({project_module("src/app/orders/service.py", "root",
                                               {"app", "orders", "service"},
                                               "from app.billing.main import api\n")})),
              Findings{});
    EXPECT_EQ(judge(plane_with({project_module("tools/run.py", "tooling", {"run"},
                                               "import app.billing.main.api\n")})),
              Findings{});
    EXPECT_EQ(judge(plane_with({}, {"app.billing.main.api"})), Findings{});
    EXPECT_EQ(judge(engine::NativeProjectPlane{}), Findings{});
}

}  // namespace
}  // namespace tovra::native::rules::layer
