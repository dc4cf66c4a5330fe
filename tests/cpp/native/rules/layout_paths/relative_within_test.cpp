#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/layout_paths/project_tree.hpp"

namespace tovra::native::rules::layout_paths {
namespace {

namespace fs = std::filesystem;

// Plain paths are answered by their text; the others are worked out: both must agree with the
// lexical reading ("." and ".." resolved, repeated separators collapsed).
TEST(RelativeWithin, PlainAndWorkedOutPathsAgree) {
    struct Case {
        std::string path;
        std::string root;
        std::optional<std::string> relative;
    };
    const std::vector<Case> cases = {
        {"/repo/src/app/x.py", "/repo", "src/app/x.py"},
        {"/repo", "/repo", "."},
        {"/repository/x.py", "/repo", std::nullopt},
        {"/elsewhere/x.py", "/repo", std::nullopt},
        {"repo/x.py", "repo", "x.py"},
        {"repo/x.py", "/repo", std::nullopt},
        {"/repo/x.py", "repo", std::nullopt},
        // Not plain: worked out.
        {"/repo/./src//x.py", "/repo", "src/x.py"},
        {"/repo/src/../x.py", "/repo/", "x.py"},
        {"/repo/../x.py", "/repo", std::nullopt},
        {"/repo/src/", "/repo", "src/"},
        {"/repo/a/..", "/repo", "."},
        {"/x.py", "/", "x.py"},
        {"/repo/...", "/repo", "..."},
        {"/repo/..a/x.py", "/repo", "..a/x.py"},
    };
    for (const auto& c : cases) {
        const auto relative = relative_within(fs::path(c.path), fs::path(c.root));
        EXPECT_EQ(relative ? std::optional(relative->string()) : std::nullopt, c.relative)
            << c.path << " below " << c.root;
    }
}

}  // namespace
}  // namespace tovra::native::rules::layout_paths
