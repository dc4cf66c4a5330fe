/*
 * Checks that publishing an index either replaces the target or leaves it as it was. publish()
 * takes a target path and a build function and hands the build a temporary path in the target's
 * folder; the result reaches the target only if the build succeeds and reports published. The
 * tests pass in builds that succeed, decline, fail or put folders in the way, then look at the
 * returned result, the target's bytes and the names in the folder. Those names also reveal
 * temporary files left behind.
 */
#include "memory/engine/detail/publication/publishing.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sqlite/connection.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine::detail::publication {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Writes a small SQLite database at the path, holding one table of the given name.
void write_database(const std::string& path, const std::string& table) {
    auto db = platform::sqlite::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // A failed ASSERT returns from this helper only; the test is marked as failed, but the caller
    // runs on.
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(
        db.value()
            .execute_script("CREATE TABLE " + table + " (v); INSERT INTO " + table + " VALUES (1);")
            .ok());
}

// A build that writes a database with a `meta` table and reports the given outcome.
IndexBuild writing_build(bool published, std::vector<std::string>* seen = nullptr) {
    // The lambda keeps a copy of the pointer, so the vector behind it must outlive the build.
    // Recording the path on each call lets a test prove that the build ran, or that it did not.
    return [=](const std::string& path) -> Result<PublicationResult> {
        if (seen != nullptr) {
            seen->push_back(path);
        }
        write_database(path, "meta");
        PublicationResult result;
        result.published = published;
        // An arbitrary count that a test looks for in the value returned by publish(), to see that
        // the summary is passed through.
        result.summary.documents = 7;
        return result;
    };
}

class PublishingTest : public ::testing::Test {
  protected:
    // Every entry of the folder (names only), sorted.
    std::vector<std::string> entries(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with a list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string path(const std::string& relative) const { return tree_.path(relative); }

    testing_support::TemporaryTree tree_{"publish"};
    // Refers into tree_ and must be declared after it, since members are initialised in order of
    // declaration.
    const fs::path& root_ = tree_.root();
};

TEST_F(PublishingTest, ANewIndexAppearsWithTheRightsOfANewFile) {
    std::vector<std::string> seen;
    // The mask belongs to the whole process, so it is put back before the first ASSERT can leave
    // the test. With 027, a new file gets 0666 without the masked bits, which is 0640.
    const mode_t old_mask = ::umask(027);
    const auto published = publish(path("deep/er/index.db"), writing_build(true, &seen));
    ::umask(old_mask);
    ASSERT_TRUE(published.ok()) << published.error().message();
    EXPECT_EQ(published.value().summary.documents, 7u);
    // Neither deep nor er exists beforehand, so publish() has to make the folders too.
    EXPECT_EQ(entries(root_ / "deep/er"), std::vector<std::string>{"index.db"});
    struct stat status {};
    ASSERT_EQ(::stat(path("deep/er/index.db").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    ASSERT_EQ(seen.size(), 1u);
    // The temporary file lies in the target's own folder, so a rename to the target stays within
    // one file system.
    EXPECT_TRUE(std::regex_match(seen[0], std::regex(".*/deep/er/\\.tmp[A-Za-z0-9]{6}")))
        << seen[0];
}

TEST_F(PublishingTest, ReplacesIndexesAndFilesThatAreNoDatabases) {
    write_database(path("old-index.db"), "meta");
    write(path("garbage.db"), "not a database at all, just text\n");
    write(path("empty.db"), "");
    // The length 16 is given because the header ends in a zero byte, which a plain C string would
    // drop. The file thus starts like a real SQLite database and goes on with 200 bytes of
    // nonsense, and it must still be replaceable.
    write(path("damaged.db"), std::string("SQLite format 3\0", 16) + std::string(200, '\x7f'));
    for (const char* name : {"old-index.db", "garbage.db", "empty.db", "damaged.db"}) {
        SCOPED_TRACE(name);
        const auto published = publish(path(name), writing_build(true));
        ASSERT_TRUE(published.ok()) << published.error().message();
        auto db = platform::sqlite::Connection::open(path(name), SQLITE_OPEN_READONLY);
        ASSERT_TRUE(db.ok());
        // Preparing the statement looks up the table. Three of the four files had no meta table
        // before, so for them this succeeds only if the build's database is now in place.
        auto count = db.value().prepare("SELECT count(*) FROM meta");
        ASSERT_TRUE(count.ok());
    }
    EXPECT_EQ(entries(root_),
              (std::vector<std::string>{"damaged.db", "empty.db", "garbage.db", "old-index.db"}));
}

TEST_F(PublishingTest, RefusesToReplaceAForeignDatabase) {
    write_database(path("cache.db"), "records");
    const std::string before = read(path("cache.db"));
    // The build itself would succeed, so the refusal can only come from what the target holds: a
    // readable database without a meta table.
    const auto refused = publish(path("cache.db"), writing_build(true));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(),
              "publish memory index " + path("cache.db") +
                  ": refusing to replace an SQLite database that is not a memory index");
    EXPECT_EQ(read(path("cache.db")), before);
    EXPECT_EQ(entries(root_), std::vector<std::string>{"cache.db"});
}

TEST_F(PublishingTest, ACheckWithDiagnosticsLeavesTheTargetAlone) {
    write(path("index.db"), "previous index bytes");
    // Equal bytes could also come from a rewrite, so the time of the last change is compared as
    // well.
    const auto modified = fs::last_write_time(path("index.db"));
    const auto checked = publish(path("index.db"), writing_build(false));
    ASSERT_TRUE(checked.ok());
    EXPECT_FALSE(checked.value().published);
    EXPECT_EQ(read(path("index.db")), "previous index bytes");
    EXPECT_EQ(fs::last_write_time(path("index.db")), modified);
    EXPECT_EQ(entries(root_), std::vector<std::string>{"index.db"});

    const auto missing = publish(path("sub/none.db"), writing_build(false));
    ASSERT_TRUE(missing.ok());
    EXPECT_TRUE(entries(root_ / "sub").empty());  // the folder was made all the same
}

TEST_F(PublishingTest, AFailedBuildLeavesTheTargetAndNoTemporaryFiles) {
    write(path("index.db"), "previous index bytes");
    // The build creates three side files and leaves them behind with its error; clearing them away
    // is up to publish().
    const IndexBuild failing = [](const std::string& temporary) -> Result<PublicationResult> {
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            write(temporary + suffix, "side");
        }
        return failure(MemoryIndexError::sqlite("create memory schema", {1, "boom"}));
    };
    const auto failed = publish(path("index.db"), failing);
    ASSERT_FALSE(failed.ok());
    // The build's error comes back unchanged, without a prefix from publish().
    EXPECT_EQ(failed.error().message(), "create memory schema: boom");
    EXPECT_EQ(read(path("index.db")), "previous index bytes");
    EXPECT_EQ(entries(root_), std::vector<std::string>{"index.db"});
}

TEST_F(PublishingTest, CleanupFailuresFollowTheFirstError) {
    std::string temporary_path;
    // Folders cannot be removed as files: the cleanup of the temporary file and of "-wal" fails.
    const IndexBuild failing = [&](const std::string& temporary) -> Result<PublicationResult> {
        // The name is chosen inside publish(), so the expected message can be put together only
        // after the build has seen it.
        temporary_path = temporary;
        // The file has to go first, as a folder cannot be created over it.
        fs::remove(temporary);
        fs::create_directories(temporary + "/inside");
        fs::create_directories(temporary + "-wal/inside");
        return failure(MemoryIndexError::sqlite("insert document", {19, "constraint"}));
    };
    const auto failed = publish(path("index.db"), failing);
    ASSERT_FALSE(failed.ok());
    const std::string folder = root_.string() + "/";
    const std::string name = fs::path(temporary_path).filename().string();
    // The text is taken from the system because its wording differs between platforms.
    const std::string not_file = std::error_code(EISDIR, std::generic_category()).message();
    // The build's error leads, and each failed removal is appended in order: the temporary file,
    // then its -wal. The build made no -journal or -shm, and their absence is not reported as a
    // failure.
    EXPECT_EQ(failed.error().message(),
              "insert document: constraint; also failed to remove temporary file " + folder + name +
                  ": " + not_file + "; also failed to remove temporary file " + folder + name +
                  "-wal: " + not_file);
}

TEST_F(PublishingTest, ASidecarThatCannotBeRemovedStopsThePublication) {
    const IndexBuild build = [](const std::string& temporary) -> Result<PublicationResult> {
        write_database(temporary, "meta");
        fs::create_directories(temporary + "-journal/inside");
        PublicationResult result;
        result.published = true;
        return result;
    };
    const auto failed = publish(path("index.db"), build);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), MemoryIndexErrorKind::CleanupFailed);
    EXPECT_TRUE(failed.error().message().starts_with("remove temporary SQLite sidecar " +
                                                     root_.string() + "/.tmp"))
        << failed.error().message();
    // The build succeeded and asked for publication, yet there is no target: side files must be
    // gone before the temporary file may take the target's name.
    EXPECT_FALSE(fs::exists(path("index.db")));
}

TEST_F(PublishingTest, ATargetThatCannotBeReplaced) {
    // A file cannot take the place of a folder; the system reports this as EISDIR.
    fs::create_directories(path("index.db/inside"));
    const auto failed = publish(path("index.db"), writing_build(true));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(),
              "publish memory index " + path("index.db") + ": " +
                  std::error_code(EISDIR, std::generic_category()).message());
    // Only the folder is left, so the temporary file was removed after the failed replacement.
    EXPECT_EQ(entries(root_), std::vector<std::string>{"index.db"});
}

TEST_F(PublishingTest, PathsWithoutAFileName) {
    for (const std::string& bad :
         {std::string(""), std::string("/"), path("new/"), path("new/."), path("new/..")}) {
        SCOPED_TRACE(bad);
        std::vector<std::string> seen;
        const auto refused = publish(bad, writing_build(true, &seen));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message(), "database path has no file name: " + bad);
        EXPECT_TRUE(seen.empty());
    }
    // The refusal comes before any folder is made, so new does not exist either.
    EXPECT_TRUE(entries(root_).empty());
}

TEST_F(PublishingTest, RelativePathsReachTheBuildAbsolute) {
    // The current folder belongs to the whole process. It is restored before the first ASSERT,
    // which could otherwise end the test inside a folder that is about to be deleted.
    const fs::path previous = fs::current_path();
    fs::current_path(root_);
    std::vector<std::string> seen;
    const auto bare = publish("bare.db", writing_build(true, &seen));
    // SQLite can take a name that starts with file: as a URI. Once made absolute it starts with a
    // slash and stays a plain path, here with a folder called file:x.
    const auto uri_like = publish("file:x/index.db", writing_build(true, &seen));
    fs::current_path(previous);
    ASSERT_TRUE(bare.ok());
    ASSERT_TRUE(uri_like.ok()) << uri_like.error().message();
    EXPECT_EQ(entries(root_), (std::vector<std::string>{"bare.db", "file:x"}));
    EXPECT_EQ(entries(root_ / "file:x"), std::vector<std::string>{"index.db"});
    ASSERT_EQ(seen.size(), 2u);
    for (const std::string& temporary : seen) {
        EXPECT_TRUE(temporary.starts_with(root_.string() + "/")) << temporary;
    }
}

}  // namespace
}  // namespace tovra::memory::engine::detail::publication
