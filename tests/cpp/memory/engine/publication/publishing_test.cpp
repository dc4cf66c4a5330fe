/*
 * Tests publication of a memory index: a build callback fills a temporary file beside the target,
 * and the finished file then takes the target's name. Most cases run publish end to end against a
 * fresh temporary folder, using builds that succeed, fail or report nothing to publish, then
 * compare the folder's listing, file bytes and error text. Two cases go below publish and drive
 * DatabaseFolder and replace_owned directly, because a swap between inspection and rename cannot
 * be timed from outside. The listing checks matter throughout: a leftover temporary file or
 * sidecar shows up there even when the target itself looks right.
 */
#include "memory/engine/publication/publishing.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/publication/detail/database_folder.hpp"
#include "memory/engine/publication/detail/target_replacement.hpp"
#include "platform/sqlite/connection.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that database bytes compare exactly. A file that cannot be opened reads as an
// empty string, so a comparison with non-empty content also proves that the file exists.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates an existing file in place, which keeps its inode; a test that needs a different file
// under the same name has to rename one over it.
void write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Writes a small SQLite database at the path by running the statements.
void write_database(const std::string& path, const std::string& sql) {
    // A failed ASSERT here returns from this helper alone: the calling test is marked as failed
    // but keeps running.
    auto db = platform::sqlite::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.value().execute_script(sql).ok());
}

// The metadata of a memory index of the given schema version, with a table of rows.
std::string index_sql(int schema_version) {
    return "CREATE TABLE meta (schema_version INTEGER PRIMARY KEY, parser_contract_version "
           "INTEGER NOT NULL); INSERT INTO meta VALUES (" +
           std::to_string(schema_version) +
           ", 1); CREATE TABLE documents (identity); INSERT INTO documents VALUES ('a');";
}

// A build that writes a database with the metadata of an index and reports the given outcome.
IndexBuild writing_build(bool published, std::vector<std::string>* seen = nullptr) {
    // Captures by value, so the callback holds a copy of the pointer, not of the vector: the
    // vector passed as seen must outlive the build.
    return [=](const std::string& path) -> Result<PublicationResult> {
        if (seen != nullptr) {
            seen->push_back(path);
        }
        // Schema version 3 lets tests tell the new index from an older one written with version 2.
        write_database(path, index_sql(3));
        PublicationResult result;
        result.published = published;
        // An arbitrary count that lets a test see that the summary of the build comes back through
        // publish unchanged.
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
        // Directory iteration has no specified order, so expected lists are written in byte order.
        // A name starting with a dot, such as a temporary file, comes before "index.db".
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string path(const std::string& relative) const { return tree_.path(relative); }

    testing_support::TemporaryTree tree_{"publish"};
    // Bound to tree_, so it must stay declared after it: members are initialised in declaration
    // order.
    const fs::path& root_ = tree_.root();
};

TEST_F(PublishingTest, ANewIndexAppearsWithTheRightsOfANewFile) {
    std::vector<std::string> seen;
    // The umask belongs to the whole process. It is put back before the first assertion, since a
    // fatal failure would otherwise leave it set for later tests.
    const mode_t old_mask = ::umask(027);
    const auto published = publish(path("deep/er/index.db"), writing_build(true, &seen));
    ::umask(old_mask);
    ASSERT_TRUE(published.ok()) << published.error().message();
    EXPECT_EQ(published.value().summary.documents, 7u);
    // Neither folder existed before, so publish has to create both, and the temporary file must be
    // gone afterwards.
    EXPECT_EQ(entries(root_ / "deep/er"), std::vector<std::string>{"index.db"});
    struct stat status {};
    ASSERT_EQ(::stat(path("deep/er/index.db").c_str(), &status), 0);
    // Create rights 0666 with the mask 027 removed: 0666 & ~027 = 0640.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    ASSERT_EQ(seen.size(), 1u);
    // The build is given a path in the target's own folder, which keeps the final rename within
    // one file system.
    EXPECT_TRUE(std::regex_match(seen[0], std::regex(".*/deep/er/\\.tmp[A-Za-z0-9]{6}")))
        << seen[0];
}

// What publication replaces: nothing, an empty file, a memory index of any version, and SQLite
// files without a readable table.
TEST_F(PublishingTest, ReplacesWhatItOwns) {
    // The make step of a case sets up the target, and the case name doubles as the file name. The
    // first case makes nothing, so its target does not exist.
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"nothing", [](const std::string&) {}},
        {"empty file", [](const std::string& at) { write(at, ""); }},
        {"current index", [](const std::string& at) { write_database(at, index_sql(3)); }},
        {"older index", [](const std::string& at) { write_database(at, index_sql(2)); }},
        {"damaged database",
         [](const std::string& at) {
             // The length 16 keeps the NUL that ends the SQLite header string; built from a plain
             // C string it would stop at 15 bytes. The 5000 filler bytes after it make the rest of
             // the header invalid.
             write(at, std::string("SQLite format 3\0", 16) + std::string(5000, '\x7f'));
         }},
        {"database without tables",
         [](const std::string& at) { write_database(at, "PRAGMA user_version = 7;"); }},
    };
    for (const auto& target : cases) {
        SCOPED_TRACE(target.name);
        const std::string at = path(std::string(target.name) + ".db");
        target.make(at);
        const auto published = publish(at, writing_build(true));
        ASSERT_TRUE(published.ok()) << published.error().message();
        auto db = platform::sqlite::Connection::open(at, SQLITE_OPEN_READONLY);
        ASSERT_TRUE(db.ok());
        // Preparing is enough here: SQLite resolves table names when it compiles a statement, so
        // this fails unless the file now has a meta table.
        auto count = db.value().prepare("SELECT count(*) FROM meta");
        ASSERT_TRUE(count.ok());
        // Clears the published file after each case, so the check after the loop finds only what
        // publication itself left behind.
        fs::remove(at);
    }
    EXPECT_TRUE(entries(root_).empty());
}

// Everything else is refused, named, and left exactly as it was.
TEST_F(PublishingTest, RefusesWhatItDoesNotOwn) {
    const std::string kRefusing = ": refusing to replace ";
    // Made before the loop because the "link to an index" case points at it: even a link whose
    // target could be replaced is refused.
    write_database(path("index.db"), index_sql(3));
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string reason;
    } cases[] = {
        {"text file", [](const std::string& at) { write(at, "my notes\n"); },
         "a file that is not a memory index"},
        {"foreign database",
         [](const std::string& at) { write_database(at, "CREATE TABLE r (v);"); },
         "an SQLite database that is not a memory index"},
        {"foreign meta table",
         [](const std::string& at) {
             // Has a meta table, but with other columns, so the table name alone must not pass for
             // a memory index.
             write_database(at, "CREATE TABLE meta (key, value); INSERT INTO meta VALUES (1, 2);");
         },
         "an SQLite database that is not a memory index"},
        {"directory", [](const std::string& at) { fs::create_directories(at + "/inside"); },
         "a directory"},
        {"link to an index",
         [this](const std::string& at) { fs::create_symlink(path("index.db"), at); },
         "a symbolic link"},
        {"dangling link", [](const std::string& at) { fs::create_symlink(at + "-nowhere", at); },
         "a symbolic link"},
        {"FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "a FIFO"},
        {"socket",
         [](const std::string& at) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // sun_path has a small fixed size. Strictly less leaves room for the terminating NUL
             // that the copy below includes.
             ASSERT_LT(at.size(), sizeof address.sun_path);
             std::memcpy(address.sun_path, at.c_str(), at.size() + 1);
             // Binding creates the socket's entry in the folder, and closing the descriptor does
             // not remove it, so the target is still there when publish runs.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         "a socket"},
    };
    for (const auto& target : cases) {
        SCOPED_TRACE(target.name);
        const std::string at = path(target.name);
        target.make(at);
        // Looks at the entry itself without following links, so a dangling link still reports as a
        // symbolic link rather than as missing.
        const auto before = fs::symlink_status(at);
        // Content is read from regular files only; opening a FIFO for reading would block with no
        // writer.
        const std::string content = fs::is_regular_file(before) ? read(at) : "";
        const auto listing = entries(root_);
        const auto refused = publish(at, writing_build(true));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message(),
                  "publish memory index " + at + kRefusing + target.reason);
        EXPECT_EQ(fs::symlink_status(at).type(), before.type());
        if (fs::is_regular_file(before)) {
            EXPECT_EQ(read(at), content);
        }
        // The listing was taken after the target was made, so equality shows that a refusal leaves
        // no temporary file either.
        EXPECT_EQ(entries(root_), listing);
    }
}

// The swap of the judged file for another one right before the rename: the other one is put back
// where it stood, untouched.
TEST_F(PublishingTest, AFileSwappedInAfterTheInspectionIsNotReplaced) {
    auto folder = DatabaseFolder::open(root_.string());
    ASSERT_TRUE(folder.ok());
    // An empty file is something publication may replace, so the refusal below can come only from
    // the swap.
    write(path("index.db"), "");
    const auto judged = folder.value().identity("index.db");
    ASSERT_TRUE(judged.ok());
    auto temporary = folder.value().create_temporary_file();
    ASSERT_TRUE(temporary.ok());
    write(path("notes.txt"), "my notes\n");
    // The rename puts a different file under the judged name. Writing over index.db instead would
    // have kept the same inode.
    fs::rename(path("notes.txt"), path("index.db"));
    bool displaced = false;
    const auto refused = replace_owned(folder.value(), temporary.value(), "index.db",
                                       judged.value(), path("index.db"), displaced);
    ASSERT_FALSE(refused.ok());
    // Stays false because the swapped-in file got its own name back.
    EXPECT_FALSE(displaced);
    EXPECT_EQ(refused.error().message(),
              "publish memory index " + path("index.db") +
                  ": refusing to replace a file that changed while it was inspected");
    EXPECT_EQ(read(path("index.db")), "my notes\n");
    // The temporary file is still there: after a refusal replace_owned leaves it to its caller.
    // The dot sorts it first.
    EXPECT_EQ(entries(root_), (std::vector<std::string>{temporary.value(), "index.db"}));
}

// The replaced index leaves the folder before publication returns (its storage is given back on
// another thread); a reader that holds it open still reads it whole.
TEST_F(PublishingTest, TheReplacedIndexIsGoneAtOnceAndWholeForItsReaders) {
    write_database(path("index.db"), index_sql(2));
    const std::string before = read(path("index.db"));
    // Opened before publication, so this descriptor keeps referring to the old file after its name
    // has gone to the new one.
    const int reader = ::open(path("index.db").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const auto published = publish(path("index.db"), writing_build(true));
    ASSERT_TRUE(published.ok()) << published.error().message();
    EXPECT_EQ(entries(root_), std::vector<std::string>{"index.db"});
    struct stat status {};
    ASSERT_EQ(::fstat(reader, &status), 0);
    // No links left means the old file has no name anywhere, not even a temporary one, and lives
    // on only through this descriptor.
    EXPECT_EQ(status.st_nlink, 0u);
    // One byte larger than the old index, so a file that had grown would return more than
    // before.size() and fail the length check.
    std::string held(before.size() + 1, '\0');
    EXPECT_EQ(::pread(reader, held.data(), held.size(), 0), static_cast<ssize_t>(before.size()));
    held.resize(before.size());
    EXPECT_EQ(held, before);
    ::close(reader);
    EXPECT_NE(read(path("index.db")), before);
}

// The call reports at once whether the name could be removed. A missing name counts as removed,
// and a folder is refused with EISDIR.
TEST_F(PublishingTest, RemovalInTheBackgroundAnswersLikeRemoval) {
    auto folder = DatabaseFolder::open(root_.string());
    ASSERT_TRUE(folder.ok());
    write(path("file"), "content");
    fs::create_directory(path("folder"));
    fs::create_symlink("file", path("link"));
    const struct {
        const char* name;
        bool removed;
        int error;
    } cases[] = {
        {"file", true, 0}, {"link", true, 0}, {"missing", true, 0}, {"folder", false, EISDIR}};
    // The order matters a little: "file" is gone by the time "link" is removed, so that case
    // covers a link whose target no longer exists.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset so that a value left by an earlier call cannot pass for the expected error.
        errno = 0;
        EXPECT_EQ(folder.value().remove_in_background(c.name), c.removed);
        if (!c.removed) {
            EXPECT_EQ(errno, c.error);
        }
    }
    EXPECT_EQ(entries(root_), std::vector<std::string>{"folder"});
}

// A journal or write-ahead log that SQLite left beside the replaced file belonged to that file:
// it goes with it, so that no reader applies it to the new index.
TEST_F(PublishingTest, SidecarsOfTheReplacedFileGoWithIt) {
    write_database(path("index.db"), index_sql(3));
    // The journal and the log begin with binary signatures, unlike the plain text put under the
    // same journal name further down.
    write(path("index.db-journal"), std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + "rest");
    write(path("index.db-wal"), std::string("\x37\x7f\x06\x82", 4) + "rest");
    write(path("index.db-shm"), "shared");
    // Belongs to another base name and must survive.
    write(path("other.db-journal"), "not a journal of the index");
    const auto published = publish(path("index.db"), writing_build(true));
    ASSERT_TRUE(published.ok()) << published.error().message();
    EXPECT_EQ(entries(root_), (std::vector<std::string>{"index.db", "other.db-journal"}));

    // A matching name is not enough: this content does not start like a journal, so the second
    // publication succeeds and leaves it in place.
    write(path("index.db-journal"), "someone's own file");
    ASSERT_TRUE(publish(path("index.db"), writing_build(true)).ok());
    EXPECT_EQ(read(path("index.db-journal")), "someone's own file");
}

TEST_F(PublishingTest, ACheckWithDiagnosticsLeavesTheTargetAlone) {
    // Plain text that a real publication would refuse to replace. The check still succeeds, so its
    // outcome does not depend on what stands at the target.
    write(path("index.db"), "previous index bytes");
    // Catches a rewrite with identical bytes, which the content comparison alone would miss.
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
    const IndexBuild failing = [](const std::string& temporary) -> Result<PublicationResult> {
        // Sidecars of the temporary file, as a database build that stops halfway may leave them;
        // the listing at the end proves that they are removed too.
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            write(temporary + suffix, "side");
        }
        return failure(MemoryIndexError::sqlite("create memory schema", {1, "boom"}));
    };
    const auto failed = publish(path("index.db"), failing);
    ASSERT_FALSE(failed.ok());
    // The error of the build comes back unchanged, not a refusal about the foreign text at the
    // target.
    EXPECT_EQ(failed.error().message(), "create memory schema: boom");
    EXPECT_EQ(read(path("index.db")), "previous index bytes");
    EXPECT_EQ(entries(root_), std::vector<std::string>{"index.db"});
}

TEST_F(PublishingTest, CleanupFailuresFollowTheFirstError) {
    std::string temporary_path;
    // Folders cannot be removed as files: the cleanup of the temporary file and of "-wal" fails.
    const IndexBuild failing = [&](const std::string& temporary) -> Result<PublicationResult> {
        temporary_path = temporary;
        // The file has to go first, since a folder cannot be created under a name that a file
        // still holds.
        fs::remove(temporary);
        fs::create_directories(temporary + "/inside");
        fs::create_directories(temporary + "-wal/inside");
        return failure(MemoryIndexError::sqlite("insert document", {19, "constraint"}));
    };
    const auto failed = publish(path("index.db"), failing);
    ASSERT_FALSE(failed.ok());
    const std::string folder = root_.string() + "/";
    const std::string name = fs::path(temporary_path).filename().string();
    const std::string not_file = std::error_code(EISDIR, std::generic_category()).message();
    // The first error leads and the cleanup failures are appended in order: the temporary file,
    // then its sidecar. The absent "-journal" and "-shm" add nothing, because a missing file is no
    // cleanup failure.
    EXPECT_EQ(failed.error().message(),
              "insert document: constraint; also failed to remove temporary file " + folder + name +
                  ": " + not_file + "; also failed to remove temporary file " + folder + name +
                  "-wal: " + not_file);
}

TEST_F(PublishingTest, ASidecarThatCannotBeRemovedStopsThePublication) {
    const IndexBuild build = [](const std::string& temporary) -> Result<PublicationResult> {
        write_database(temporary, index_sql(3));
        // The build itself succeeds, so this folder in the journal's place is the only thing that
        // can stop publication.
        fs::create_directories(temporary + "-journal/inside");
        PublicationResult result;
        result.published = true;
        return result;
    };
    const auto failed = publish(path("index.db"), build);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), MemoryIndexErrorKind::CleanupFailed);
    // Only the start is compared, because the temporary name ends in random characters.
    EXPECT_TRUE(failed.error().message().starts_with("remove temporary SQLite sidecar " +
                                                     root_.string() + "/.tmp"))
        << failed.error().message();
    EXPECT_FALSE(fs::exists(path("index.db")));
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
    // The folder "new" must not appear: the path is rejected before any folder is made and before
    // the build runs.
    EXPECT_TRUE(entries(root_).empty());
}

TEST_F(PublishingTest, RelativePathsReachTheBuildAbsolute) {
    // The working directory is shared by the whole process, so it is restored before the first
    // assertion that could leave the test.
    const fs::path previous = fs::current_path();
    fs::current_path(root_);
    std::vector<std::string> seen;
    const auto bare = publish("bare.db", writing_build(true, &seen));
    // SQLite can read a name starting with "file:" as a URI. As an absolute path it starts with a
    // slash, so "file:x" stays an ordinary folder name.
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
}  // namespace tovra::memory::engine::publication::detail
