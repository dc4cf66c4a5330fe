/*
 * Exercises Directory on a real temporary tree holding files, folders, links and pipes. A
 * Directory is opened once by path, where links are followed, and from then on entries are listed,
 * examined, opened and read relative to it, where links are refused. The tests pin down which
 * error each refusal gives: an errno value for system failures and malformed names, and a
 * ReadFailureKind for links and other entries that are not regular files.
 */
#include "platform/files/directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace tovra::platform::files {
namespace {

namespace fs = std::filesystem;

class DirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep runs and tests that go on side by side out of each
        // other's folders.
        root_ = fs::temp_directory_path() /
                ("tovra-directory-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left a folder behind after a crash.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const fs::path& relative, const std::string& content) {
        // Makes the parent folders first, because ofstream does not create them.
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << content;
    }

    Directory open_root() {
        auto directory = Directory::open(root_.string());
        EXPECT_TRUE(directory.ok());
        return std::move(directory).value();
    }

    fs::path root_;
};

// Also requires that the listing finished without a failure and that every entry got a type, so a
// partial listing cannot pass.
std::vector<std::pair<std::string, EntryType>> typed_names(const Directory& directory) {
    auto listing = directory.list();
    EXPECT_TRUE(listing.ok());
    EXPECT_FALSE(listing.value().failure.has_value());
    EXPECT_TRUE(listing.value().unclassified.empty());
    std::vector<std::pair<std::string, EntryType>> names;
    for (const DirectoryEntry& entry : listing.value().entries) {
        names.emplace_back(entry.name, entry.type);
    }
    // The order in which a file system lists entries is not fixed, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DirectoryTest, ListsRawNamesWithTheTypeOfTheEntryItself) {
    write("file.md", "x");
    fs::create_directory(root_ / "folder");
    fs::create_directory_symlink(root_ / "folder", root_ / "link");
    fs::create_symlink(root_ / "nowhere", root_ / "dangling");
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
    // The bytes FF and FE never occur in UTF-8, so this name survives only if listing passes names
    // on undecoded.
    write("bad-\xff\xfe", "");

    const Directory directory = open_root();
    const std::vector<std::pair<std::string, EntryType>> expected = {
        {"bad-\xff\xfe", EntryType::regular}, {"dangling", EntryType::symlink},
        {"file.md", EntryType::regular},      {"folder", EntryType::directory},
        {"link", EntryType::symlink},         {"pipe", EntryType::other},
    };
    EXPECT_EQ(typed_names(directory), expected);
}

TEST_F(DirectoryTest, NeverLooksThroughALinkBelowTheDirectory) {
    fs::create_directories(root_ / "outside");
    write("outside/secret.md", "secret");
    fs::create_directory(root_ / "tree");
    fs::create_directory_symlink(root_ / "outside", root_ / "tree" / "linked");
    fs::create_symlink(root_ / "outside" / "secret.md", root_ / "tree" / "file.md");

    // The root Directory is a temporary that ends with this statement, so tree must work without
    // it.
    const Directory tree = open_root().open_directory("tree").value();
    // The link leads to a real folder, yet it fails with the same code as a regular file would.
    EXPECT_EQ(tree.open_directory("linked").error().code, ENOTDIR);
    const auto read = tree.read_regular_file("file.md");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, ReadFailureKind::symlink);
    EXPECT_EQ(tree.status("file.md").value().type, EntryType::symlink);
}

// Only the path given to Directory::open may go through a link; the same kind of link is refused
// by open_directory.
TEST_F(DirectoryTest, TheRootItselfMayBeReachedThroughALink) {
    write("real/file.md", "content");
    fs::create_directory_symlink(root_ / "real", root_ / "alias");
    const auto directory = Directory::open((root_ / "alias").string());
    ASSERT_TRUE(directory.ok());
    EXPECT_EQ(directory.value().read_regular_file("file.md").value().bytes, "content");
}

TEST_F(DirectoryTest, NamesAreSingleComponents) {
    write("sub/file.md", "x");
    const Directory directory = open_root();
    // "sub/file.md" exists, so EINVAL must come from the form of the name and not from a failed
    // lookup. The explicit length of 3 keeps the zero byte, at which a C call would cut the name
    // to "a".
    const std::vector<std::string> names = {
        "", ".", "..", "sub/file.md", "../x", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        EXPECT_EQ(directory.status(name).error().code, EINVAL) << name;
        EXPECT_EQ(directory.open_directory(name).error().code, EINVAL) << name;
        // A read error wraps the system error beside its kind, hence the extra step to reach the
        // code.
        EXPECT_EQ(directory.read_regular_file(name).error().error.code, EINVAL) << name;
    }
    EXPECT_EQ(Directory::open(std::string("a\0b", 3)).error().code, EINVAL);
}

TEST_F(DirectoryTest, ReadsRegularFilesOnlyAndNeverWaits) {
    write("file.md", std::string(200000, 'y'));
    fs::create_directory(root_ / "folder");
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
    const Directory directory = open_root();

    const auto content = directory.read_regular_file("file.md");
    ASSERT_TRUE(content.ok());
    EXPECT_EQ(content.value().bytes, std::string(200000, 'y'));
    EXPECT_EQ(content.value().status.size, 200000u);
    EXPECT_EQ(content.value().status.type, EntryType::regular);
    struct stat expected {};
    // Reading changes neither the modification time nor the change time, so a stat taken
    // afterwards must still agree with the status returned with the bytes.
    ASSERT_EQ(::stat((root_ / "file.md").c_str(), &expected), 0);
    EXPECT_EQ(content.value().status.modified.seconds, expected.st_mtim.tv_sec);
    EXPECT_EQ(content.value().status.modified.nanoseconds, expected.st_mtim.tv_nsec);
    EXPECT_EQ(content.value().status.changed.seconds, expected.st_ctim.tv_sec);

    // Nobody has the pipe open for writing, so an ordinary blocking open for reading would hang
    // the test here.
    EXPECT_EQ(directory.read_regular_file("pipe").error().kind, ReadFailureKind::not_regular);
    EXPECT_EQ(directory.read_regular_file("folder").error().kind, ReadFailureKind::not_regular);
    const auto missing = directory.read_regular_file("missing.md");
    EXPECT_EQ(missing.error().kind, ReadFailureKind::system);
    EXPECT_EQ(missing.error().error.code, ENOENT);
    EXPECT_EQ(missing.error().error.text(), "No such file or directory");
}

TEST_F(DirectoryTest, AnOpenDirectoryKeepsItsPlaceWhenThePathIsSwapped) {
    write("tree/inside.md", "inside");
    write("elsewhere/inside.md", "elsewhere");
    // Opened before the swap: from here on tree stands for the folder itself and not for its path.
    // A lookup by path after the rename would go through the new link and read "elsewhere".
    const Directory tree = open_root().open_directory("tree").value();
    fs::rename(root_ / "tree", root_ / "moved");
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "tree");
    EXPECT_EQ(tree.read_regular_file("inside.md").value().bytes, "inside");
}

TEST_F(DirectoryTest, MissingAndNonDirectoryPathsFail) {
    write("file.md", "x");
    EXPECT_EQ(Directory::open((root_ / "missing").string()).error().code, ENOENT);
    EXPECT_EQ(Directory::open((root_ / "file.md").string()).error().code, ENOTDIR);
    // The missing part lies below a regular file, so the answer is ENOTDIR and not ENOENT.
    EXPECT_EQ(Directory::open((root_ / "file.md" / ".ai").string()).error().code, ENOTDIR);
    const Directory directory = open_root();
    EXPECT_EQ(directory.open_directory("file.md").error().code, ENOTDIR);
    EXPECT_EQ(directory.status("missing").error().code, ENOENT);
}

TEST_F(DirectoryTest, ReadsBelowThroughFoldersNeverThroughLinks) {
    write("a/b/file.md", "deep");
    write("top.md", "top");
    write("outside/b/file.md", "outside");
    fs::create_directory_symlink(root_ / "outside", root_ / "linked");
    fs::create_symlink(root_ / "top.md", root_ / "a" / "b" / "alias.md");
    ASSERT_EQ(::mkfifo((root_ / "a" / "pipe").c_str(), 0600), 0);
    const Directory directory = open_root();

    EXPECT_EQ(directory.read_regular_file_below("a/b/file.md").value().bytes, "deep");
    EXPECT_EQ(directory.read_regular_file_below("top.md").value().bytes, "top");
    // The file can be reached through the link, but every folder on the way must be a real one,
    // not just the last component.
    EXPECT_EQ(directory.read_regular_file_below("linked/b/file.md").error().error.code, ENOTDIR);
    // A link in the last place is reported by kind, while a link used as a folder above gives
    // ENOTDIR.
    EXPECT_EQ(directory.read_regular_file_below("a/b/alias.md").error().kind,
              ReadFailureKind::symlink);
    EXPECT_EQ(directory.read_regular_file_below("a/pipe").error().kind,
              ReadFailureKind::not_regular);
    EXPECT_EQ(directory.read_regular_file_below("a/missing/file.md").error().error.code, ENOENT);
    EXPECT_EQ(directory.read_regular_file_below("top.md/file.md").error().error.code, ENOTDIR);
    // An empty component is refused wherever it stands: "/top.md" has one before its slash and
    // "a/b/" one after the last. Dots are refused even where, as in "a/../top.md", the path would
    // stay inside the root.
    for (const char* path : {"", "a//b/file.md", "./top.md", "a/../top.md", "/top.md", "a/b/"}) {
        EXPECT_EQ(directory.read_regular_file_below(path).error().error.code, EINVAL) << path;
    }
}

}  // namespace
}  // namespace tovra::platform::files
