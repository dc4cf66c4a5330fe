/*
 * Checks renames that must not replace an existing destination, and the folder handle whose calls
 * open, create, remove and rename entries below it. The parameterized tests run the same
 * expectations through two rename functions, on descriptors for a source and a destination folder
 * inside one temporary tree. The other tests go through Directory, whose failed results carry an
 * errno value in error().code. Besides the returned codes, the tests look at the file system to
 * see what was moved, created or left alone.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/detail/renaming.hpp"
#include "platform/files/directory.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::platform::files {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Directory open(const std::string& path) {
    auto directory = Directory::open(path);
    EXPECT_TRUE(directory.ok());
    return std::move(directory).value();
}

// The kernel's no-replace rename and the fallback that claims the destination first, called on
// descriptors of two folders.
using Rename = int (*)(int, const char*, int, const char*) noexcept;
// The name becomes part of the generated test names, so it has to be unique and made of characters
// that GoogleTest accepts there: letters, digits and underscores.
struct Method {
    const char* name;
    Rename rename;
};
const Method kMethods[] = {{"kernel", detail::rename_without_replacing},
                           {"claiming", detail::rename_claiming_destination}};

class RenameTest : public ::testing::TestWithParam<Method> {
  protected:
    RenameTest() : tree_("rename") {
        tree_.directory("from");
        tree_.directory("to");
        // Both folders have to exist before they are opened, because open does not create them.
        // O_PATH gives a descriptor that merely names a place, which is enough for calls that
        // resolve a name relative to a folder.
        from_ = ::open(tree_.path("from").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        to_ = ::open(tree_.path("to").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    ~RenameTest() override {
        ::close(from_);
        ::close(to_);
    }
    // Returns 0 or the error number itself, not -1 with errno set, so the tests compare the result
    // with constants such as EEXIST.
    int rename(const char* name, const char* new_name) {
        return GetParam().rename(from_, name, to_, new_name);
    }

    // Members are destroyed after the destructor body has run, so both descriptors are closed
    // before the tree is destroyed.
    testing_support::TemporaryTree tree_;
    int from_ = -1;
    int to_ = -1;
};

TEST_P(RenameTest, MovesFilesFoldersAndLinksThemselves) {
    tree_.file("from/a.md", "a");
    tree_.file("from/bundle/inner/x", "x");
    // The first argument is the link's target and the second its place in the tree. The link
    // itself has to move, so it is still a link afterwards.
    tree_.link("/etc", "from/link");
    EXPECT_EQ(rename("a.md", "a.md"), 0);
    EXPECT_EQ(rename("bundle", "bundle"), 0);
    EXPECT_EQ(rename("link", "link"), 0);
    EXPECT_EQ(read(tree_.path("to/a.md")), "a");
    EXPECT_EQ(read(tree_.path("to/bundle/inner/x")), "x");
    EXPECT_TRUE(fs::is_symlink(tree_.path("to/link")));
    // Nothing may stay in the source folder: a copy would pass the checks above but fail here.
    EXPECT_TRUE(fs::is_empty(tree_.path("from")));
}

TEST_P(RenameTest, NeverReplacesWhatIsThere) {
    // What a plain rename would silently replace: a file, an empty folder, a dangling link.
    tree_.file("from/file", "new");
    tree_.file("to/file", "old");
    // The source folder has contents and the destination folder has none, so the later check that
    // to/folder is empty shows that nothing was moved into it.
    tree_.directory("from/folder/inside");
    tree_.directory("to/folder");
    tree_.file("from/linked", "new");
    tree_.link("nowhere", "to/linked");
    for (const char* name : {"file", "folder", "linked"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rename(name, name), EEXIST);
        EXPECT_TRUE(fs::exists(fs::symlink_status(tree_.path(std::string("from/") + name))));
    }
    EXPECT_EQ(read(tree_.path("to/file")), "old");
    EXPECT_TRUE(fs::is_empty(tree_.path("to/folder")));
    // The link dangles, so fs::exists would follow it and report false. Reading its text shows
    // that the link itself is unchanged.
    EXPECT_EQ(fs::read_symlink(tree_.path("to/linked")), "nowhere");
}

TEST_P(RenameTest, AFailedMoveLeavesNoClaimBehind) {
    EXPECT_EQ(rename("missing", "missing"), ENOENT);
    // Another file system: the destination can be claimed there, but not renamed into.
    const fs::path other = "/dev/shm/tovra-rename-" + std::to_string(::getpid());
    // The error_code overload keeps a machine without a usable /dev/shm from ending the test with
    // an exception; the error leads to the skip below.
    std::error_code error;
    fs::create_directories(other, error);
    struct stat here {
    }, there{};
    // Equal device numbers mean one file system, where the move would succeed instead of giving
    // EXDEV. The numbers are compared last, after both stat calls have filled their structures.
    if (error || ::stat(tree_.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        fs::remove_all(other, error);
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    tree_.file("from/file", "x");
    tree_.directory("from/folder");
    const int elsewhere = ::open(other.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const char* name : {"file", "folder"}) {
        // The fixture's rename is bound to to_, so the parameter is called directly. Both kinds
        // are tried because a file cannot be renamed over a folder or a folder over a file, so a
        // claim has to suit its source.
        EXPECT_EQ(GetParam().rename(from_, name, elsewhere, name), EXDEV);
    }
    ::close(elsewhere);
    // This has to come before the cleanup, which would hide a claim left behind.
    EXPECT_TRUE(fs::is_empty(other));
    EXPECT_TRUE(fs::exists(tree_.path("from/file")) && fs::exists(tree_.path("from/folder")));
    fs::remove_all(other, error);
}

// The generator turns the parameter's name into the test's suffix, as in
// Methods/RenameTest.NeverReplacesWhatIsThere/kernel.
INSTANTIATE_TEST_SUITE_P(Methods, RenameTest, ::testing::ValuesIn(kMethods),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirectoryBelow, CreatesFoldersAndNeverPassesThroughALink) {
    testing_support::TemporaryTree tree("below");
    testing_support::TemporaryTree outside("outside");
    tree.directory("a");
    tree.link(outside.path(), "a/out");
    tree.file("a/file", "x");
    const Directory root = open(tree.path());
    // Starts at a value that no call here should report, so a count that was never written cannot
    // pass.
    std::size_t made = 9;
    EXPECT_TRUE(root.open_directory_below("a/b/c", true, &made).ok());
    EXPECT_TRUE(fs::is_directory(tree.path("a/b/c")));
    // "a" exists already, so b and c are the two folders made. The next call finds its whole path
    // and has to write 0 over this 2.
    EXPECT_EQ(made, 2U);
    EXPECT_TRUE(root.open_directory_below("a/b", true, &made).ok());
    EXPECT_EQ(made, 0U);
    EXPECT_TRUE(root.open_directory_below("").ok());
    const struct {
        const char* path;
        int error;
    } refused[] = {
        {"a/out", ENOTDIR}, {"a/out/new", ENOTDIR}, {"a/file/new", ENOTDIR}, {"a/../a", EINVAL},
        {"a//b", EINVAL},   {"./a", EINVAL},        {"a/missing/x", 0},
    };
    // An error of 0 marks the row that is opened without permission to create, where ENOENT is
    // expected. The other rows may create folders and still have to be refused.
    for (const auto& [path, error] : refused) {
        SCOPED_TRACE(path);
        auto opened = root.open_directory_below(path, error != 0);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().code, error == 0 ? ENOENT : error);
    }
    // Following the link in "a/out/new" would have created "new" in here.
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_FALSE(fs::exists(tree.path("a/missing")));
}

TEST(DirectoryBelow, RemovesOnlyEmptyFolders) {
    testing_support::TemporaryTree tree("remove");
    testing_support::TemporaryTree outside("remove-outside");
    tree.file("full/x", "x");
    tree.directory("empty");
    tree.link(outside.path(), "link");
    const Directory root = open(tree.path());
    EXPECT_EQ(root.remove_empty_directory("full").error().code, ENOTEMPTY);
    EXPECT_EQ(root.remove_empty_directory("link").error().code, ENOTDIR);
    EXPECT_EQ(root.remove_empty_directory("..").error().code, EINVAL);
    EXPECT_TRUE(root.remove_empty_directory("empty").ok());
    EXPECT_FALSE(fs::exists(tree.path("empty")));
    EXPECT_TRUE(fs::exists(outside.path()) && fs::exists(tree.path("full/x")));
}

TEST(DirectoryBelow, RenamesBetweenOpenFolders) {
    testing_support::TemporaryTree tree("between");
    tree.file("a/x.md", "x");
    tree.file("b/x.md", "taken");
    const Directory root = open(tree.path());
    auto a = root.open_directory_below("a");
    auto b = root.open_directory_below("b");
    ASSERT_TRUE(a.ok() && b.ok());
    // The name is taken in b. The refusal has to leave a/x.md in place, since the next call moves
    // that same file to a free name.
    EXPECT_EQ(a.value().rename_without_replacing("x.md", b.value(), "x.md").error().code, EEXIST);
    EXPECT_TRUE(a.value().rename_without_replacing("x.md", b.value(), "y.md").ok());
    EXPECT_EQ(read(tree.path("b/y.md")), "x");
    EXPECT_EQ(a.value().rename_without_replacing("..", b.value(), "z").error().code, EINVAL);
}

}  // namespace
}  // namespace tovra::platform::files
