/*
 * Checks how Python files below a folder are listed, how one anchor file is picked from them, and
 * how symbolic links are treated on the way. The tests lay out files, folders and links through
 * the fixture, then query a tree() with paths made by at(). Results are compared as text relative
 * to the project, mostly with ElementsAre, so their order is checked as well as their content.
 */
#include "native/rules/layout_paths/python_files.hpp"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "native/rules/layout_paths/directory_entries.hpp"
#include "native/rules/layout_paths/layout_fixture.hpp"

namespace tovra::native::rules::layout_paths {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class PythonFilesTest : public ::testing::Test, protected testing::LayoutFixture {
  protected:
    // Gives the anchor as text, with "(none)" for no anchor, so a test can compare it in one line.
    // relative() takes a list, hence the list of one path and front().
    std::string anchor(const std::string& directory) const {
        const auto found = python_anchor(tree(), at(directory));
        return found ? relative({*found}).front() : "(none)";
    }
};

TEST_F(PythonFilesTest, MissingDirectoryHoldsNothing) {
    const auto t = tree();
    EXPECT_THAT(directory_entries(t, at("absent")), IsEmpty());
    EXPECT_THAT(recursive_python(t, at("absent")), IsEmpty());
    EXPECT_THAT(direct_modules(t, at("absent")), IsEmpty());
    EXPECT_EQ(python_anchor(t, at("absent")), std::nullopt);
}

TEST_F(PythonFilesTest, PythonFilesAreNamedWithExtensionPy) {
    file("pkg/.py");
    file("pkg/a.pyc");
    file("pkg/b.py");
    file("pkg/..py");
    folder("pkg/dir.py");  // a folder: searched, and a direct module by its name
    file("pkg/dir.py/inner.py");
    // As in std::filesystem, ".py" is all stem and has no extension, while "..py" is the stem "."
    // with the extension ".py".
    EXPECT_THAT(relative(recursive_python(tree(), at("pkg"))),
                ElementsAre("pkg/..py", "pkg/b.py", "pkg/dir.py/inner.py"));
    EXPECT_THAT(relative(direct_modules(tree(), at("pkg"))),
                ElementsAre("pkg/..py", "pkg/b.py", "pkg/dir.py"));
}

TEST_F(PythonFilesTest, PathOrderComparesComponents) {
    file("pkg/a.b/y.py");
    file("pkg/a/z.py");
    // As plain text "pkg/a.b" would come first, because '.' sorts before '/'. By components "a" is
    // compared with "a.b", and the shorter one wins.
    EXPECT_THAT(relative(recursive_python(tree(), at("pkg"))),
                ElementsAre("pkg/a/z.py", "pkg/a.b/y.py"));
    EXPECT_EQ(anchor("pkg"), "pkg/a/z.py");
}

TEST_F(PythonFilesTest, AnchorTiers) {
    file("one/__init__.py");
    file("one/a.py");
    file("two/b.py");
    file("two/a.py");
    file("three/pkg/z.py");
    file("three/pkg/sub/y.py");
    folder("four/empty");
    folder("five/__init__.py");  // not a file: the next tier decides
    file("five/m.py");
    EXPECT_EQ(anchor("one"), "one/__init__.py");
    EXPECT_EQ(anchor("two"), "two/a.py");
    // No file lies directly in "three", so the anchor comes from deeper down: "sub" sorts before
    // "z.py", which makes the deeper file the first.
    EXPECT_EQ(anchor("three"), "three/pkg/sub/y.py");
    EXPECT_EQ(anchor("four"), "(none)");
    EXPECT_EQ(anchor("five"), "five/m.py");
}

TEST_F(PythonFilesTest, MainEntriesLeaveOutInitialisersAtAnyDepth) {
    file("leaf/main/__init__.py");
    file("leaf/main/jobs/__init__.py");
    EXPECT_THAT(main_entries(tree(), at("leaf")), IsEmpty());
    file("leaf/main/jobs/run.py");
    EXPECT_THAT(relative(main_entries(tree(), at("leaf"))), ElementsAre("leaf/main/jobs/run.py"));
}

TEST_F(PythonFilesTest, LinksInsideAreFollowedAndCyclesCut) {
    file("real/a.py");
    // A link's target is read from the folder that holds the link, so "../real" in pkg means the
    // real folder beside pkg.
    link("../real", "pkg/linked");
    link(".", "pkg/loop");  // pkg/loop -> pkg: a cycle
    file("pkg/own.py");
    const auto found = relative(recursive_python(tree(), at("pkg")));
    EXPECT_THAT(found, ElementsAre("pkg/linked/a.py", "pkg/own.py"));
    // A folder reached twice is searched under its first path in path order, however the file
    // system lists the two.
    file("two/real/x.py");
    link("real", "two/a_link");
    link("real", "two/z_link");
    // All three names lead to the same folder. "a_link" sorts before "real" and "z_link", so x.py
    // is listed once, under the link and not under the real folder.
    EXPECT_THAT(relative(recursive_python(tree(), at("two"))), ElementsAre("two/a_link/x.py"));
    EXPECT_EQ(relative({first_python(tree(), at("two")).value()}).front(), "two/a_link/x.py");
}

TEST_F(PythonFilesTest, LinksLeavingTheProjectAreNotFollowed) {
    disk().file("outside/secret.py");
    link(disk().path("outside"), "pkg/absolute");
    // From pkg this climbs two levels, past the project root.
    link("../../outside", "pkg/relative");
    file("pkg/own.py");
    const auto t = tree();
    EXPECT_THAT(relative(recursive_python(t, at("pkg"))), ElementsAre("pkg/own.py"));
    // Starting the search at the link itself, or at the outside folder, gives nothing either; the
    // limit holds for the starting path as well as for links met on the way.
    EXPECT_THAT(recursive_python(t, at("pkg/absolute")), IsEmpty());
    EXPECT_THAT(directory_entries(t, at("pkg/relative")), IsEmpty());
    EXPECT_THAT(recursive_python(t, at("../outside")), IsEmpty());
    EXPECT_THAT(directory_entries(t, disk().path("outside")), IsEmpty());
    EXPECT_EQ(t.kind(at("pkg/absolute/secret.py")), PathKind::missing);
}

TEST_F(PythonFilesTest, DeepTreesAreSearchedWithoutRecursion) {
    std::string deep = "deep";
    for (int level = 0; level < 100; ++level) {
        deep += "/d";
    }
    file(deep + "/last.py");
    EXPECT_THAT(relative(recursive_python(tree(), at("deep"))), ElementsAre(deep + "/last.py"));
}

}  // namespace
}  // namespace tovra::native::rules::layout_paths
