/*
 * Checks the layout rules against real files and links on a temporary disk tree. A test adds
 * files, sets thresholds and asks for the findings of one rule as seen from one file; the fixture
 * builds a fresh context for that and flattens each finding to a line of text. The tree and the
 * thresholds are shared state within a test and grow step by step, so the order of the statements
 * decides what each expectation sees. Many findings concern a folder, and the tests pin down which
 * file reports them.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "native/rules/role/layout_findings.hpp"
#include "native/rules/support/programs.hpp"
#include "native/rules/support/shipped_evaluation.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::native::rules::role {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A project on a temporary tree whose scope root "root" is src/ below the project root.
class ProjectLayoutTest : public ::testing::Test {
  protected:
    // src/ must exist from the start because the configured roots of each context point to it.
    ProjectLayoutTest() : disk_("layout-rules") { disk_.directory("src"); }

    // The content is a fixed valid statement, as the layout rules under test depend on where files
    // lie.
    void file(const std::string& below_src) const { disk_.file("src/" + below_src, "x = 1\n"); }
    void folder(const std::string& below_src) const { disk_.directory("src/" + below_src); }

    // The context of the file at `below_src`, whose module parts are its components.
    engine::NativeRuleContext context_of(const std::string& below_src,
                                         std::string scope = "root") const {
        engine::NativeRuleContext context;
        context.scope = std::move(scope);
        context.path = "src/" + below_src;
        context.project_root = disk_.path();
        // Both scopes share one root, so a test can switch the scope while the tree stays the
        // same.
        context.configured_roots = {{"root", "src"}, {"tooling", "src"}};
        // Iterating a path yields its components: "billing/main/run.py" becomes billing, main and
        // run.py.
        for (const auto& part : std::filesystem::path(below_src)) {
            context.module_parts.push_back(part.string());
        }
        // Thresholds are taken over when the context is built, so a test must set them before it
        // asks for findings.
        context.thresholds = thresholds_;
        return context;
    }

    // "message | path | remediation" of each finding; no layout finding has a position.
    std::vector<std::string> findings(const std::string& code, const std::string& below_src,
                                      std::string scope = "root") const {
        const std::vector<std::string> codes{code};
        const auto result = testing::evaluate_request(testing::parsed("x = 1\n"), codes,
                                                        context_of(below_src, std::move(scope)),
                                                        engine::NativeProjectPlane{});
        std::vector<std::string> texts;
        for (const auto& row : result.value()) {
            // This runs for every finding of each call, so a layout finding that gained a line
            // would fail whichever test produced it.
            EXPECT_EQ(row.line, 0U);
            // A dash stands for an absent field, which keeps a missing path or remediation visible
            // in the compared text.
            texts.push_back(row.message.value_or("-") + " | " + row.path.value_or("-") + " | " +
                            row.remediation.value_or("-"));
        }
        return texts;
    }

    testing_support::TemporaryTree disk_;
    engine::Thresholds thresholds_;
};

// The container main/ holds two direct modules and a bucket, tasks/. Without an initialiser,
// jobs.py speaks for it, being first by name, and run.py stays silent so that the fault is not
// reported twice.
TEST_F(ProjectLayoutTest, ContainerIsReportedByTheFileThatRepresentsIt) {
    file("billing/main/run.py");
    file("billing/main/jobs.py");
    file("billing/main/tasks/a.py");
    EXPECT_THAT(findings("TFR302", "billing/main/run.py"), IsEmpty());
    // The count of 2 covers jobs.py and run.py but not the module in tasks/. With no threshold
    // set, the effective limit is 0.
    EXPECT_THAT(findings("TFR302", "billing/main/jobs.py"),
                ElementsAre("main/ container mixes direct modules and Python buckets | "
                            "src/billing/main/jobs.py | -",
                            "main/ container has 2 modules; effective limit is 0 | "
                            "src/billing/main/jobs.py | -"));
    thresholds_["max_main_container_modules"] = 1;
    EXPECT_THAT(findings("TFR302", "billing/main/jobs.py"),
                ElementsAre("main/ container mixes direct modules and Python buckets | "
                            "src/billing/main/jobs.py | -",
                            "main/ container has 2 modules; effective limit is 1 | "
                            "src/billing/main/jobs.py | -"));
    // Two modules now meet the limit, so only the mixture remains.
    thresholds_["max_main_container_modules"] = 2;
    EXPECT_THAT(findings("TFR302", "billing/main/jobs.py"),
                ElementsAre(::testing::StartsWith("main/ container mixes")));
    // TFR301 asks about "_helpers" packages only.
    EXPECT_THAT(findings("TFR301", "billing/main/jobs.py"), IsEmpty());
    // Once an initialiser exists, it takes over as the reporting file and jobs.py falls silent.
    file("billing/main/__init__.py");
    EXPECT_THAT(findings("TFR302", "billing/main/jobs.py"), IsEmpty());
    EXPECT_THAT(findings("TFR302", "billing/main/__init__.py"),
                ElementsAre(::testing::StartsWith("main/ container mixes")));
}

TEST_F(ProjectLayoutTest, BucketDepthAndRoleNamedBuckets) {
    file("billing/main/models/x.py");
    // An initialiser is not a direct module: beside the bucket models/ it does not make main/ a
    // mixture, as the last check of this test shows.
    file("billing/main/__init__.py");
    thresholds_["max_main_container_modules"] = 10;
    // One bucket below main/ is depth 1, which exceeds 0. The module limit of 10 keeps the
    // container count out of the expected list.
    thresholds_["max_role_depth"] = 0;
    EXPECT_THAT(findings("TFR302", "billing/main/models/x.py"),
                ElementsAre("main/ bucket depth is 1; effective limit is 0 | "
                            "src/billing/main/models/x.py | -",
                            "main/ bucket 'models/' uses a runtime role name | "
                            "src/billing/main/models/x.py | -"));
    // Buckets the file represents all the way up, outermost first.
    file("billing/_helpers/helpers/types/t.py");
    // Depth 2 is now within the limit, which leaves the count and the bucket names. The limit of
    // 10 set above belongs to main/ containers, so _helpers/ still has an effective limit of 0.
    thresholds_["max_role_depth"] = 5;
    EXPECT_THAT(findings("TFR301", "billing/_helpers/helpers/types/t.py"),
                ElementsAre(::testing::HasSubstr("container has 1 modules; effective limit is 0"),
                            ::testing::StartsWith("_helpers/ bucket 'helpers/'"),
                            ::testing::StartsWith("_helpers/ bucket 'types/'")));
    // A file directly in the role package: neither depth nor buckets.
    EXPECT_THAT(findings("TFR302", "billing/main/__init__.py"), IsEmpty());
}

TEST_F(ProjectLayoutTest, TopLevelDomainMixingRolesAndSubdomains) {
    file("billing/models.py");
    file("billing/invoices/a.py");
    // models.py asks, but the finding names invoices/a.py, which sorts first in the domain. The
    // fault belongs to the domain, not to the file being evaluated.
    EXPECT_THAT(findings("TFR306", "billing/models.py"),
                ElementsAre("top-level domain mixes direct roles and named subdomains | "
                            "src/billing/invoices/a.py | -"));
    file("billing/__init__.py");
    // With an initialiser present the finding moves to it, even when a file of a subdomain asks.
    EXPECT_THAT(findings("TFR306", "billing/invoices/a.py"),
                ElementsAre(::testing::HasSubstr("| src/billing/__init__.py |")));
    EXPECT_THAT(findings("TFR306", "billing/models.py", "tooling"), IsEmpty());
}

TEST_F(ProjectLayoutTest, SiblingDomainsSharingAnOwnerPrefix) {
    file("billing_api/a.py");
    file("billing_core/b.py");
    EXPECT_THAT(findings("TFR308", "billing_api/a.py"), IsEmpty());  // no threshold
    // The threshold is the smallest group reported: two packages are enough at 2.
    thresholds_["min_shared_domain_prefix_packages"] = 2;
    EXPECT_THAT(findings("TFR308", "billing_api/a.py"),
                ElementsAre("sibling domains billing_api and billing_core share the billing_ "
                            "owner prefix | src/billing_api/a.py | Create billing/ and move them "
                            "beneath it as api/ and core/ subdomains."));
    // An empty folder billing/ already counts as the existing domain and changes the advice from
    // creating it to moving into it.
    folder("billing");
    // The owner prefix is removed repeatedly, so billing_billing_x becomes x/ and not billing_x/.
    file("billing_billing_x/c.py");
    EXPECT_THAT(findings("TFR308", "billing_api/a.py"),
                ElementsAre("sibling domains billing_api, billing_billing_x, and billing_core "
                            "share the billing_ owner prefix | src/billing_api/a.py | Move them "
                            "under the existing billing/ domain as api/, x/, and core/ "
                            "subdomains."));
    // Three siblings fall short of four, so the group is no longer reported.
    thresholds_["min_shared_domain_prefix_packages"] = 4;
    EXPECT_THAT(findings("TFR308", "billing_api/a.py"), IsEmpty());
}

TEST_F(ProjectLayoutTest, LeafWithoutMainEntry) {
    file("billing/invoices/main/__init__.py");
    file("billing/invoices/models.py");
    EXPECT_THAT(findings("TFR309", "billing/invoices/models.py"),
                ElementsAre("leaf runtime package 'billing/invoices/' has no meaningful main/ "
                            "entry module | src/billing/invoices/models.py | -"));
    file("billing/invoices/main/run.py");
    EXPECT_THAT(findings("TFR309", "billing/invoices/models.py"), IsEmpty());
    // A file directly in a domain with named subdomains: the domain is no leaf.
    file("billing/x.py");
    EXPECT_THAT(findings("TFR309", "billing/x.py"), IsEmpty());
    EXPECT_THAT(findings("TFR309", "billing/invoices/models.py", "test"), IsEmpty());
}

TEST_F(ProjectLayoutTest, ConfiguredRootsOutsideTheProjectReadNothing) {
    // These files would break the rules if they were read: two siblings share billing_, and main/
    // holds modules beside a bucket.
    disk_.file("outside/billing_api/a.py");
    disk_.file("outside/billing_core/a.py");
    disk_.file("outside/billing_api/main/a.py");
    disk_.file("outside/billing_api/main/b.py");
    disk_.file("outside/billing_api/main/deep/c.py");
    thresholds_["min_shared_domain_prefix_packages"] = 2;
    for (const char* file : {"billing_api/a.py", "billing_api/main/a.py"}) {
        auto context = context_of(file);
        // The absolute and the relative spelling must both be recognised as leaving the project,
        // whose root is narrowed to src/ below.
        for (const std::string& root : {disk_.path("outside"), std::string("../outside")}) {
            context.project_root = disk_.path("src");
            context.configured_roots = {{"root", root}};
            // One request covers all four rules, so a finding from any of them fails the check.
            const std::vector<std::string> codes{"TFR308", "TFR306", "TFR309", "TFR302"};
            EXPECT_THAT(testing::evaluate_request(testing::parsed(""), codes, context,
                                                    engine::NativeProjectPlane{})
                            .value(),
                        IsEmpty())
                << root;
        }
    }
}

TEST_F(ProjectLayoutTest, LinkCyclesEndAndLinksOutAreNotFollowed) {
    // Here the project root is src/ itself, so that outside/ lies beside it.
    disk_.file("outside/secret_x/leak.py");
    file("billing/models.py");
    file("billing/invoices/a.py");
    file("billing_api/a.py");
    // A relative link target is resolved from the folder that holds the link: ".." in invoices/ is
    // billing/, and ".." in billing_api/ is src/.
    disk_.link("..", "src/billing/invoices/up");  // back to billing/: a cycle
    disk_.link("..", "src/billing_api/loop");     // back to the project root
    // Both links lead to the same folder outside the project, one by an absolute target and one by
    // a relative one. Their names start with billing_, so following them would enlarge the sibling
    // group.
    disk_.link(disk_.path("outside/secret_x"), "src/billing_out");
    disk_.link("../outside/secret_x", "src/billing_rel");
    thresholds_["min_shared_domain_prefix_packages"] = 2;
    // Differs from the fixture's findings() in taking src/ as the project root: paths lose their
    // "src/" prefix and no configured roots are given. The thresholds are still read at each call,
    // through context_of.
    auto texts = [&](const char* code, const std::string& below_src) {
        auto context = context_of(below_src);
        context.project_root = disk_.path("src");
        context.path = below_src;
        context.configured_roots = {};
        const std::vector<std::string> codes{code};
        const auto result = testing::evaluate_request(testing::parsed(""), codes, context,
                                                        engine::NativeProjectPlane{});
        std::vector<std::string> found;
        for (const auto& row : result.value()) {
            found.push_back(row.message.value_or("-") + " | " + row.path.value_or("-"));
        }
        return found;
    };
    EXPECT_THAT(texts("TFR306", "billing/models.py"),
                ElementsAre("top-level domain mixes direct roles and named subdomains | "
                            "billing/invoices/a.py"));
    // The links out hold no Python file as the project sees them and join no group; billing_api
    // alone is a group of one, below the threshold.
    EXPECT_THAT(texts("TFR308", "billing_api/a.py"), IsEmpty());
    // At a minimum of 1 the lone billing_api is reported, and the message shows that neither
    // outward link joined it. The path is billing/invoices/a.py because the loop link reaches src/
    // again, and that file sorts before billing_api/a.py.
    thresholds_["min_shared_domain_prefix_packages"] = 1;
    EXPECT_THAT(texts("TFR308", "billing_api/a.py"),
                ElementsAre("sibling domains billing_api share the billing_ owner prefix | "
                            "billing/invoices/a.py"));
    // The link up to billing/ does not count as a subdomain, so invoices/ is still a leaf.
    EXPECT_THAT(texts("TFR309", "billing/invoices/a.py"),
                ElementsAre(::testing::HasSubstr("'billing/invoices/'")));
}

// Two items are joined by "and" without a comma; from three on, a comma also precedes the "and".
// The sibling domain messages above list their names in this same form.
TEST(NaturalListTest, EnglishLists) {
    using V = std::vector<std::string>;
    EXPECT_EQ(natural_list(V{}), "");
    EXPECT_EQ(natural_list(V{"a"}), "a");
    EXPECT_EQ(natural_list(V{"a", "b"}), "a and b");
    EXPECT_EQ(natural_list(V{"a", "b", "c"}), "a, b, and c");
}

}  // namespace
}  // namespace tovra::native::rules::role
