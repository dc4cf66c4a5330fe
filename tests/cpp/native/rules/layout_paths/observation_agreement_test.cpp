// The layout functions against the repository observation index: every question the layout
// planner can ask ("exists", "is_file", "is_dir", "directory_entries", "python_anchor", "*.py"
// globs), asked about every path of a tree, answered both ways. The front end records the index's
// answers for what the layout rules read, so the two must agree except where their own
// definitions part:
// - order: a layout search sorts paths component by component, the index's "python_anchor" by
//   whole text, so a file in "a" comes first for one and a file in "a.b" for the other;
// - links: layout searches follow a directory link whose target stays inside the project and
//   read nothing through one that leaves it; the index walks no directory link, but counts a link
//   to a regular file anywhere, and has no answer at all for a path that resolves outside;
// - names: a layout Python file has the extension "py" ("x.py", not ".py") and a direct module
//   is decided by its name (a folder "x.py" is one); the index's glob and anchor match names
//   ending in ".py" among regular files;
// - bytes: the index leaves out names that are not UTF-8; the layout functions read them.

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facts/snapshot/build_repository_observation_index.hpp"
#include "native/rules/layout_paths/directory_entries.hpp"
#include "native/rules/layout_paths/layout_fixture.hpp"
#include "native/rules/layout_paths/path_names.hpp"
#include "native/rules/layout_paths/python_files.hpp"

namespace tovra::native::rules::layout_paths {
namespace {

namespace fs = std::filesystem;
namespace snapshot = facts::snapshot;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::string listed(std::vector<std::string> paths, bool sorted) {
    if (sorted) {
        std::sort(paths.begin(), paths.end());
    }
    std::string text = "[";
    for (const auto& path : paths) {
        text += (text.size() > 1 ? ", " : "") + path;
    }
    return text + "]";
}

std::string answer_text(const std::optional<snapshot::RepositoryObservation>& observation,
                        bool sorted) {
    if (!observation) {
        return "none";
    }
    const auto& answer = observation->answer;
    if (const auto* flag = std::get_if<bool>(&answer)) {
        return *flag ? "true" : "false";
    }
    if (const auto* paths = std::get_if<std::vector<std::string>>(&answer)) {
        return listed(*paths, sorted);
    }
    return "other";
}

// A project tree whose layout answers are compared with the index's.
class AgreementTree : public testing::LayoutFixture {
  public:
    std::string below(const fs::path& path) const {
        const auto relative = path.lexically_relative(at("")).native();
        return relative.empty() || relative == "." ? "." : relative;
    }

    std::vector<std::string> below_all(const std::vector<fs::path>& paths) const {
        std::vector<std::string> texts;
        for (const auto& path : paths) {
            texts.push_back(below(path));
        }
        return texts;
    }

    // The layout functions' answer to the query, in the index's answer form.
    std::string layout_answer(const snapshot::RepositoryObservationQuery& query) const {
        const auto t = tree();
        const fs::path path = query.query_path == "." ? at("") : at(query.query_path);
        const auto kind = t.kind(path);
        if (query.kind == "exists") {
            return kind != PathKind::missing ? "true" : "false";
        }
        if (query.kind == "is_file") {
            return kind == PathKind::file ? "true" : "false";
        }
        if (query.kind == "is_dir") {
            return kind == PathKind::directory ? "true" : "false";
        }
        if (query.kind == "directory_entries") {
            return listed(below_all(directory_entries(t, path)), false);
        }
        if (query.kind == "python_anchor") {
            const auto anchor = python_anchor(t, path);
            return listed(
                anchor ? std::vector<std::string>{below(*anchor)} : std::vector<std::string>{},
                false);
        }
        std::vector<fs::path> found;
        if (query.recursive) {
            collect_python(t, path, found);
        } else {
            for (auto& entry : directory_entries(t, path)) {
                if (is_python_file(entry)) {
                    found.push_back(std::move(entry));
                }
            }
        }
        return listed(below_all(found), true);
    }

    // Every layout question about every path of the project (links not followed while listing
    // them, directories through links included), and "kind path: layout | index" for each
    // question the two answer differently.
    std::vector<std::string> differences(bool with_root = false) const {
        std::vector<snapshot::RepositoryObservationQuery> queries;
        auto ask_directory = [&](const std::string& path) {
            queries.push_back({path, "directory_entries", std::nullopt, false});
            queries.push_back({path, "python_anchor", std::nullopt, false});
            queries.push_back({path, "glob", "*.py", false});
            queries.push_back({path, "glob", "*.py", true});
        };
        if (with_root) {
            ask_directory(".");
        }
        for (auto it = fs::recursive_directory_iterator(at("")); it != fs::end(it); ++it) {
            const std::string path = below(it->path());
            for (const char* kind : {"exists", "is_file", "is_dir"}) {
                queries.push_back({path, kind, std::nullopt, false});
            }
            std::error_code ignored;
            if (fs::is_directory(it->path(), ignored)) {
                ask_directory(path);
            }
        }
        const auto index = snapshot::build_repository_observation_index(at("").string(), queries);
        EXPECT_TRUE(index.has_value());
        std::vector<std::string> found;
        for (const auto& query : queries) {
            const bool unordered = query.kind == "glob";
            const std::string ours = layout_answer(query);
            const std::string theirs = answer_text(index->observe(query), unordered);
            if (ours != theirs) {
                found.push_back(query.kind + (query.recursive ? " (recursive) " : " ") +
                                query.query_path + ": " + ours + " | " + theirs);
            }
        }
        return found;
    }
};

TEST(ObservationAgreementTest, PlainTreesAnswerAlike) {
    const AgreementTree t;
    t.file("pkg/__init__.py");
    t.file("pkg/b.py");
    t.file("pkg/a.py");
    t.file("pkg/notes.txt");
    t.file("pkg/sub/z.py");
    t.file("pkg/sub/deeper/y.py");
    t.file("bare/only/inner/m.py");  // anchored by the first file anywhere beneath
    t.file("bare/only/inner/k.py");
    t.file("bare/other/n.py");
    t.folder("empty/inner");
    t.file("top.py");
    t.link("../pkg/a.py", "bare/alias.py");  // a link to a file inside is a file to both
    EXPECT_THAT(t.differences(true), IsEmpty());
}

TEST(ObservationAgreementTest, WhereTheAnswersPart) {
    struct Case {
        const char* name;
        void (*build)(const AgreementTree&);
        std::vector<std::string> differences;
    };
    const std::vector<Case> cases{
        {"a before a.b",
         [](const auto& f) {
             f.file("pkg/a/z.py");
             f.file("pkg/a.b/y.py");
         },
         {"python_anchor pkg: [pkg/a/z.py] | [pkg/a.b/y.py]"}},
        {"a directory link inside",
         [](const auto& f) {
             f.file("real/a.py");
             f.link("../real", "pkg/linked");
         },
         {"directory_entries pkg/linked: [pkg/linked/a.py] | []",
          "python_anchor pkg/linked: [pkg/linked/a.py] | []",
          "glob pkg/linked: [pkg/linked/a.py] | []",
          "glob (recursive) pkg/linked: [pkg/linked/a.py] | []",
          "python_anchor pkg: [pkg/linked/a.py] | []",
          "glob (recursive) pkg: [pkg/linked/a.py] | []"}},
        {"a link cycle",
         [](const auto& f) {
             f.file("pkg/own.py");
             f.link(".", "pkg/loop");
         },
         {"directory_entries pkg/loop: [pkg/loop/own.py, pkg/loop/loop] | []",
          "python_anchor pkg/loop: [pkg/loop/own.py] | []", "glob pkg/loop: [pkg/loop/own.py] | []",
          "glob (recursive) pkg/loop: [pkg/loop/own.py] | []"}},
        {"links out of the project and dangling",
         [](const auto& f) {
             f.disk().file("outside/secret.py");
             f.file("pkg/own.py");
             f.link(f.disk().path("outside"), "pkg/out");
             f.link(f.disk().path("outside/secret.py"), "pkg/secret.py");
             f.link("missing", "pkg/dangling.py");
         },
         {"exists pkg/out: false | none", "is_file pkg/out: false | none",
          "is_dir pkg/out: false | none", "directory_entries pkg/out: [] | none",
          "python_anchor pkg/out: [] | none", "glob pkg/out: [] | none",
          "glob (recursive) pkg/out: [] | none", "exists pkg/secret.py: false | none",
          "is_file pkg/secret.py: false | none", "is_dir pkg/secret.py: false | none",
          "exists pkg/dangling.py: false | none", "is_file pkg/dangling.py: false | none",
          "is_dir pkg/dangling.py: false | none",
          // Direct modules go by names for the layout (the dangling link is one) and by files
          // for the index (the link to a file outside is one).
          "python_anchor pkg: [pkg/dangling.py] | [pkg/own.py]"}},
        {"names ending in .py",
         [](const auto& f) {
             f.file("pkg/.py");
             f.file("pkg/m.py");
             f.file("dir/x.py/inner.py");
             f.file("dir/y.py");
         },
         {"python_anchor pkg: [pkg/m.py] | [pkg/.py]", "glob pkg: [pkg/m.py] | [pkg/.py, pkg/m.py]",
          "glob (recursive) pkg: [pkg/m.py] | [pkg/.py, pkg/m.py]",
          "python_anchor dir: [dir/x.py] | [dir/y.py]",
          "glob (recursive) dir: [dir/x.py/inner.py, dir/y.py] | "
          "[dir/x.py, dir/x.py/inner.py, dir/y.py]"}},
        {"names that are not UTF-8",
         [](const auto& f) { f.file("pkg/caf\xe9/a.py"); },
         {"directory_entries pkg: [pkg/caf\xe9] | []", "python_anchor pkg: [pkg/caf\xe9/a.py] | []",
          "glob (recursive) pkg: [pkg/caf\xe9/a.py] | []",
          // A path through the name has no index answer at all.
          "exists pkg/caf\xe9: true | none", "is_file pkg/caf\xe9: false | none",
          "is_dir pkg/caf\xe9: true | none",
          "directory_entries pkg/caf\xe9: [pkg/caf\xe9/a.py] | none",
          "python_anchor pkg/caf\xe9: [pkg/caf\xe9/a.py] | none",
          "glob pkg/caf\xe9: [pkg/caf\xe9/a.py] | none",
          "glob (recursive) pkg/caf\xe9: [pkg/caf\xe9/a.py] | none",
          "exists pkg/caf\xe9/a.py: true | none", "is_file pkg/caf\xe9/a.py: true | none",
          "is_dir pkg/caf\xe9/a.py: false | none"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AgreementTree tree;
        c.build(tree);
        EXPECT_THAT(tree.differences(), ::testing::UnorderedElementsAreArray(c.differences));
    }
}

}  // namespace
}  // namespace tovra::native::rules::layout_paths
