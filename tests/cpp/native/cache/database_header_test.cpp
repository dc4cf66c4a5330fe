/*
 * Writes small files into a temporary folder and asks database_file_is_whole whether each could be
 * an undamaged SQLite database. A 100-byte header is built with a chosen page size and page count,
 * filler brings the file to the wanted length, and the fixture's helper stores it, with an
 * optional write-ahead log beside it, before putting the question. The cases compare the recorded
 * size with the real one, then turn to logs and to paths that are no regular file.
 */
#include "native/cache/detail/persistence/database_header.hpp"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace tovra::native::cache::detail::persistence {
namespace {

namespace fs = std::filesystem;

// A database header (100 bytes) recording `pages` pages of `page_size_field` bytes.
std::string header(std::uint16_t page_size_field, std::uint32_t pages, bool size_is_valid = true) {
    std::string bytes(100, '\0');
    bytes.replace(0, 16, std::string("SQLite format 3\0", 16));
    const auto put = [&](std::size_t at, std::uint32_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            // Big-endian, most significant byte first: 4096 in two bytes is 0x10, 0x00.
            bytes[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
        }
    };
    put(16, page_size_field, 2);
    put(24, 7, 4);                      // change counter
    put(28, pages, 4);                  // database size in pages
    // The recorded page count counts only while this equals the change counter, 7; a 6 marks it as
    // stale.
    put(92, size_is_valid ? 7 : 6, 4);  // version-valid-for
    return bytes;
}

class DatabaseHeader : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tovra-header-" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    bool whole(const std::string& content, std::size_t log_bytes = 0) {
        const std::string path = (folder_ / "v4.db").string();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is checked. The path is the same for each call in a test, so an
        // earlier call's log has to be removed next.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        fs::remove(path + "-wal");
        if (log_bytes > 0) {
            std::ofstream(path + "-wal", std::ios::binary) << std::string(log_bytes, 'w');
        }
        return database_file_is_whole(path);
    }

    fs::path folder_;
};

TEST_F(DatabaseHeader, AcceptsFilesThatHoldTheirRecordedSize) {
    EXPECT_TRUE(whole(""));
    EXPECT_TRUE(whole(header(4096, 2) + std::string(8192 - 100, '\0')));
    EXPECT_TRUE(whole(header(4096, 1) + std::string(8192 - 100, '\0'))) << "longer is fine";
    EXPECT_TRUE(whole(header(1, 1) + std::string(65536 - 100, '\0'))) << "1 stands for 65536";
    EXPECT_TRUE(whole(header(4096, 9, false) + std::string(4096 - 100, '\0')))
        << "a size the header does not vouch for is not checked";
    EXPECT_TRUE(database_file_is_whole((folder_ / "missing").string()));
}

TEST_F(DatabaseHeader, RefusesDamagedFiles) {
    EXPECT_FALSE(whole(header(4096, 3) + std::string(8192 - 100, '\0'))) << "cut short";
    EXPECT_FALSE(whole(header(1, 2) + std::string(65536 - 100, '\0')));
    EXPECT_FALSE(whole(header(4096, 1).substr(0, 99)));
    EXPECT_FALSE(whole(std::string(4096, '\0')));
    EXPECT_FALSE(whole("SQLite format 2" + std::string(4081, '\0')));
    EXPECT_FALSE(whole(header(1000, 1) + std::string(4096, '\0'))) << "page size not a power of 2";
    EXPECT_FALSE(whole(header(256, 1) + std::string(4096, '\0'))) << "page size below 512";
}

TEST_F(DatabaseHeader, AShortFileMayBeCompletedByItsLog) {
    const std::string short_file = header(4096, 3) + std::string(8192 - 100, '\0');
    // One whole frame: 32 bytes of log header, 24 of frame header and one 4096-byte page. The log
    // is filled with the letter w, so its length decides here, not its content.
    EXPECT_TRUE(whole(short_file, 32 + 24 + 4096));
    EXPECT_FALSE(whole(short_file, 32)) << "a log header alone holds no page";
}

TEST_F(DatabaseHeader, RefusesWhatIsNoRegularFile) {
    const std::string path = (folder_ / "link").string();
    fs::create_symlink(folder_ / "target", path);
    // The target is a whole one-page database, 100 + 3996 = 4096 bytes, so it is the link itself
    // that gets refused.
    std::ofstream((folder_ / "target").string()) << header(4096, 1) << std::string(3996, '\0');
    EXPECT_FALSE(database_file_is_whole(path));
    EXPECT_FALSE(database_file_is_whole(folder_.string()));
}

}  // namespace
}  // namespace tovra::native::cache::detail::persistence
