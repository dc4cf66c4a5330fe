/*
 * Checks reading whole files by path, at once or in pieces, and the SHA-256 digests. Regular files
 * of any tried size must come back complete, while pipes, folders, devices and missing paths are
 * reported as unreadable without blocking. The lower-level readers in detail are called directly
 * with wrong sizes, since a file can change between the size query and the read.
 */
#include "platform/files/read_file.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/digest/sha256.hpp"
#include "platform/files/detail/descriptor.hpp"
#include "platform/files/detail/reading.hpp"

namespace tovra::platform::files {
namespace {

namespace fs = std::filesystem;

class ReadFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("tovra-read-file-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Returns the full path, so a test can create a file and read it in one expression.
    std::string write(const std::string& name, const std::string& content) {
        const fs::path path = root_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    fs::path root_;
};

TEST_F(ReadFileTest, RegularFilesAreReadWhole) {
    const std::string big(300000, 'x');
    EXPECT_EQ(read_regular_file(write("a.py", "print(1)\n")), "print(1)\n");
    // An empty file gives an empty string, which must stay distinct from the nullopt of an
    // unreadable one.
    EXPECT_EQ(read_regular_file(write("empty.py", "")), "");
    EXPECT_EQ(read_regular_file(write("big.py", big)), big);
}

TEST_F(ReadFileTest, AnythingElseIsUnreadable) {
    const std::string fifo = (root_ / "pipe.py").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(read_regular_file(fifo), std::nullopt);  // never blocks waiting for a writer
    EXPECT_EQ(read_regular_file(root_.string()), std::nullopt);
    EXPECT_EQ(read_regular_file((root_ / "missing.py").string()), std::nullopt);
    // Opens and reads without trouble, but it is a character device and not a regular file.
    EXPECT_EQ(read_regular_file("/dev/null"), std::nullopt);
    EXPECT_EQ(read_regular_file(std::string("a\0b", 3)), std::nullopt);
}

TEST_F(ReadFileTest, LinksAreFollowedOnlyWhenAsked) {
    const std::string target = write("target.py", "x = 1\n");
    const fs::path link = root_ / "link.py";
    fs::create_symlink(target, link);
    EXPECT_EQ(read_regular_file(link.string(), Links::follow), "x = 1\n");
    EXPECT_EQ(read_regular_file(link.string(), Links::refuse), std::nullopt);
    // Following this link finds nothing and refusing it stops at the link, so it is unreadable
    // either way.
    fs::create_symlink(root_ / "nowhere", root_ / "dangling.py");
    EXPECT_EQ(read_regular_file((root_ / "dangling.py").string()), std::nullopt);
}

TEST_F(ReadFileTest, PiecesAddUpToTheWholeFile) {
    std::string big;
    for (int i = 0; i < 200000; ++i) {
        // A changing pattern shows lost, repeated or swapped pieces, which a run of one letter
        // could hide in part.
        big += static_cast<char>('a' + i % 26);
    }
    std::string joined;
    int pieces = 0;
    EXPECT_TRUE(read_regular_file_in_pieces(write("big.py", big), Links::follow,
                                            [&](std::string_view piece) {
                                                joined.append(piece);
                                                ++pieces;
                                            }));
    EXPECT_EQ(joined, big);
    // Without this, a reader that hands over the whole file in one call would pass as well.
    EXPECT_GT(pieces, 1);
    const std::string fifo = (root_ / "pipe.py").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Fails the test if it is called at all: an unreadable path must deliver no piece, and an
    // empty file succeeds without delivering one.
    const auto never = [](std::string_view) { ADD_FAILURE(); };
    EXPECT_FALSE(read_regular_file_in_pieces(fifo, Links::follow, never));
    EXPECT_FALSE(read_regular_file_in_pieces(root_.string(), Links::follow, never));
    EXPECT_TRUE(read_regular_file_in_pieces(write("empty.py", ""), Links::follow, never));
}

// The size fstat gave may be stale by the time the file is read: whatever size the reading is
// told, it returns the whole file as it is.
TEST_F(ReadFileTest, StaleSizesStillReadTheWholeFile) {
    // The lengths lie close around 65536 and well beyond it, so that ends on, just before and just
    // after that size are all tried.
    for (const std::size_t length : {0, 1, 100, 65535, 65536, 65537, 200000}) {
        std::string content;
        for (std::size_t i = 0; i < length; ++i) {
            content += static_cast<char>('a' + i % 26);
        }
        const std::string path = write("sized.py", content);
        const auto actual = static_cast<off_t>(length);
        // For length 0, actual - 1 is -1, so a negative size is tried too. A told size that is too
        // small must not cut the content, and one that is too large must not pad it.
        for (const off_t told : {actual, actual - 1, actual + 1, off_t{0}, off_t{65536}}) {
            const detail::Descriptor whole(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            const auto read = detail::read_to_end(whole.get(), told);
            ASSERT_TRUE(read.ok());
            EXPECT_EQ(read.value(), content) << length << " told " << told;
            // The first read has moved its descriptor to the end of the file, so the pieces need a
            // fresh one.
            const detail::Descriptor pieces(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            std::string joined;
            // The sense is the reverse of read_regular_file_in_pieces: here a result that tests
            // false means success.
            EXPECT_FALSE(detail::read_in_pieces(
                pieces.get(), told, [&](std::string_view piece) { joined.append(piece); }));
            EXPECT_EQ(joined, content) << length << " told " << told;
        }
    }
}

TEST(Sha256, KnownDigests) {
    // The empty input covers a digest made of padding alone.
    EXPECT_EQ(digest::sha256_hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest::sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    // The text is 56 bytes long. With the padding byte and the 8-byte length it no longer fits one
    // 64-byte block, so finishing has to run a second one.
    const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // The splits give an empty first piece, a first piece of one byte and a last piece of one
    // byte.
    for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{55}}) {
        // A new object for each split, so that no state carries over from the digest before.
        digest::Sha256 pieces;
        pieces.update(std::string_view(text).substr(0, split));
        pieces.update(std::string_view(text).substr(split));
        EXPECT_EQ(pieces.finish_hex(),
                  "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    }
}

}  // namespace
}  // namespace tovra::platform::files
