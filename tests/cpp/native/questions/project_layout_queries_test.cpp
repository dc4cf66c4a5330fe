/*
 * Checks the questions that the layout codes plan for a file, using real folders on a temporary
 * tree. The tree matters because planning looks at it: some questions name folders that only a
 * directory listing can reveal. Most tests first write files, set thresholds if needed, and then
 * compare the questions as short texts made by the fixture. The last ones call the planner
 * directly, to check that it never leaves the project.
 */
#include "native/questions/project_layout_queries.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temporary_tree.hpp"

namespace tovra::native::questions {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A project on a temporary tree whose "root" scope root is src/.
class ProjectLayoutQueriesTest : public ::testing::Test {
  protected:
    // Creates src/ up front, so the configured root exists even in a test that writes nothing
    // below it.
    ProjectLayoutQueriesTest() : disk_("layout-queries") { disk_.directory("src"); }

    void file(const std::string& below_src) const { disk_.file("src/" + below_src, "x = 1\n"); }

    // Copies the thresholds as they are now, so a test must set thresholds_ before it asks for a
    // context. The module parts include the file name: billing/x.py gives billing and x.py.
    rules::engine::NativeRuleContext context_of(const std::string& below_src) const {
        rules::engine::NativeRuleContext context;
        context.scope = "root";
        context.path = "src/" + below_src;
        context.project_root = disk_.path();
        context.configured_roots = {{"root", "src"}};
        for (const auto& part : std::filesystem::path(below_src)) {
            context.module_parts.push_back(part.string());
        }
        context.thresholds = thresholds_;
        return context;
    }

    // "operation path argument" per question, the path below src/ and NUL shown as "|".
    std::vector<std::string> questions(const std::string& code, const std::string& below_src) {
        const auto planned = project_layout_queries(code, context_of(below_src));
        EXPECT_TRUE(planned.has_value());
        std::vector<std::string> texts;
        const std::string prefix = disk_.path("src");
        // A failed EXPECT_TRUE does not end the test, so a missing plan is replaced by an empty
        // list here rather than read.
        for (const auto& question : planned.value_or(std::vector<rules::engine::NativeProjectQuery>{})) {
            EXPECT_TRUE(question.path.starts_with(prefix)) << question.path;
            // Cuts the absolute path of src, so src/billing becomes "/billing" and src itself
            // becomes an empty text. That is why questions about src show two spaces before a
            // pattern, or end in a space.
            std::string text = question.operation + " " + question.path.substr(prefix.size());
            if (!question.argument.empty()) {
                std::string argument = question.argument;
                std::replace(argument.begin(), argument.end(), '\0', '|');
                text += " " + argument;
            }
            texts.push_back(text);
        }
        return texts;
    }

    testing_support::TemporaryTree disk_;
    rules::engine::Thresholds thresholds_;
};

// The questions about the file's own folder come first, then those about the folders above it.
TEST_F(ProjectLayoutQueriesTest, ContainerWalkStopsWhereTheFileNoLongerRepresents) {
    file("billing/main/models/deep/x.py");
    file("billing/main/other.py");
    EXPECT_THAT(questions("TFR302", "billing/main/models/deep/x.py"),
                ElementsAre("exists /billing/main/models/deep/__init__.py",
                            "glob /billing/main/models/deep *.py|false",
                            "glob /billing/main/models/deep *.py|true",
                            // The file represents models/; main/ is the role package, never
                            // asked about.
                            "python_anchor /billing/main/models"));
    // This file lies directly in main/, so there is no folder between it and the role package to
    // walk through, and no anchor question.
    EXPECT_THAT(questions("TFR302", "billing/main/other.py"),
                ElementsAre("exists /billing/main/__init__.py", "glob /billing/main *.py|false",
                            "glob /billing/main *.py|true"));
    EXPECT_THAT(questions("TFR301", "billing/main/other.py"), IsEmpty());
}

// The file billing/main/run.py is on disk, yet no TFR306 question names main/. The other entries
// of billing are each asked with is_dir, even models.py, because the listing gives names only.
TEST_F(ProjectLayoutQueriesTest, DomainAndLeafQuestions) {
    file("billing/models.py");
    file("billing/invoices/a.py");
    file("billing/main/run.py");
    EXPECT_THAT(questions("TFR306", "billing/models.py"),
                ElementsAre("directory_entries /billing", "is_dir /billing/invoices",
                            "glob /billing/invoices *.py|true", "is_dir /billing/models.py",
                            "is_file /billing/__init__.py", "glob /billing *.py|true"));
    EXPECT_THAT(questions("TFR309", "billing/models.py"),
                ::testing::IsSupersetOf({"directory_entries /billing"}));
    // For a file inside a subfolder, the questions concern that subfolder: a main/ of its own and
    // its anchor.
    EXPECT_THAT(
        questions("TFR309", "billing/invoices/a.py"),
        ElementsAre("glob /billing/invoices/main *.py|true", "python_anchor /billing/invoices"));
}

TEST_F(ProjectLayoutQueriesTest, SharedPrefixQuestionsNeedTheThreshold) {
    file("billing_api/a.py");
    file("billing_core/b.py");
    // The shared prefix is on disk already, so only the unset threshold keeps this empty.
    EXPECT_THAT(questions("TFR308", "billing_api/a.py"), IsEmpty());
    thresholds_["min_shared_domain_prefix_packages"] = 2;
    const auto asked = questions("TFR308", "billing_api/a.py");
    // Takes the first three questions, which are about src itself; the rest is checked without its
    // order.
    EXPECT_THAT(std::vector<std::string>(asked.begin(), asked.begin() + 3),
                ElementsAre("is_file /__init__.py", "glob  *.py|true", "directory_entries "));
    EXPECT_THAT(asked, ::testing::IsSupersetOf({"is_dir /billing_api",
                                                "glob /billing_api *.py|true", "is_dir /billing"}));
    // The last question is about the folder named by the prefix that billing_api and billing_core
    // share.
    EXPECT_EQ(asked.back(), "is_dir /billing");
}

TEST_F(ProjectLayoutQueriesTest, OtherCodesAndOutsideRootsAskNothing) {
    // No value means that the code has no layout questions at all; a layout code with nothing to
    // ask gives an empty list instead. The next check shows that the start of a known code is not
    // enough.
    EXPECT_EQ(project_layout_queries("TFR303", context_of("billing/x.py")), std::nullopt);
    EXPECT_EQ(project_layout_queries("TFR30", context_of("billing/x.py")), std::nullopt);
    disk_.file("outside/billing/main/jobs/x.py");
    // Set so that TFR308 does not stay silent merely for want of a threshold.
    thresholds_["min_shared_domain_prefix_packages"] = 1;
    // With src as the project root, each of these leads outside it: src/../.. goes down one folder
    // and up two, ending at the tree's top. The file in outside/ is real, so a planner that
    // followed that root would find something there.
    for (const std::string& root : {std::string("/"), std::string(".."), std::string("src/../.."),
                                    disk_.path("outside"), disk_.path()}) {
        auto context = context_of("billing/main/jobs/x.py");
        context.project_root = disk_.path("src");
        context.configured_roots = {{"root", root}};
        for (const char* code : {"TFR301", "TFR302", "TFR306", "TFR308", "TFR309"}) {
            EXPECT_THAT(project_layout_queries(code, context).value(), IsEmpty())
                << code << " " << root;
        }
    }
    // A requesting path that climbs out asks nothing about its folder either.
    auto climbing = context_of("billing/main/jobs/x.py");
    // The project root is the tree's top again, so one ".." is enough to leave it.
    climbing.path = "../outside/billing/main/jobs/x.py";
    EXPECT_THAT(project_layout_queries("TFR302", climbing).value(), IsEmpty());
}

TEST_F(ProjectLayoutQueriesTest, ContainerWalkStaysBelowTheRolePackage) {
    // The file's path and its module parts disagree: the scope has no configured root, so the
    // role package is <project>/billing/main while the file lies in <project>/src/billing/main.
    // Its folder is not below the role package, so no upward walk starts.
    file("billing/main/deep/x.py");
    auto context = context_of("billing/main/deep/x.py");
    context.configured_roots = {};
    const auto planned = project_layout_queries("TFR302", context).value();
    std::vector<std::string> operations;
    for (const auto& question : planned) {
        // The closing slash keeps out a sibling folder whose name merely starts like the
        // project's.
        EXPECT_TRUE(question.path.starts_with(disk_.path() + "/")) << question.path;
        operations.push_back(question.operation);
    }
    // These are the three questions about the file's own folder, with none about a folder above
    // it.
    EXPECT_THAT(operations, ElementsAre("exists", "glob", "glob"));
}

}  // namespace
}  // namespace tovra::native::questions
