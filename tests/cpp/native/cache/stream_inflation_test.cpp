#include "native/cache/detail/records/compression.hpp"

#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/compression/level_one.hpp"

namespace tovra::native::cache::detail::records {
namespace {

// A stored stream (header, deflate data, checksum) of a document of several megabytes whose
// level-1 blocks are hundreds of kilobytes long: findings repeated with small changes.
std::string large_stream(std::string& document) {
    std::uint32_t state = 99;
    while (document.size() < (std::size_t{6} << 20)) {
        state = state * 1103515245u + 12345u;
        document += "src/lib/module_" + std::to_string((state >> 16) % 40) + ".py:" +
                    std::to_string((state >> 8) % 900) + ":4: TFR301 the name is never used\\n";
    }
    uLongf size = compressBound(document.size());
    std::string stream(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                        reinterpret_cast<const Bytef*>(document.data()), document.size(), 1),
              Z_OK);
    stream.resize(size);
    return stream;
}

// Whoever follows the inflation hears of a block only once the bytes it begins at are there,
// and in the end of every block, each once and in order.
TEST(StreamInflation, FollowersHearOfBlocksOnlyWithinTheBytesInflated) {
    std::string document;
    const std::string stream = large_stream(document);
    StreamInflation inflation(stream, ~std::uint64_t{0});
    std::thread inflating([&] { inflation.run(); });
    std::vector<platform::compression::BlockStart> blocks;
    std::uint64_t ready = 0;
    for (;;) {
        const std::size_t known = blocks.size();
        const auto news = inflation.wait_for_news(known, ready, blocks);
        for (std::size_t i = known; i < blocks.size(); ++i) {
            EXPECT_LE(blocks[i].position, news.ready) << "block " << i;
            EXPECT_TRUE(i == 0 || blocks[i].bit > blocks[i - 1].bit) << "block " << i;
        }
        ready = news.ready;
        if (news.ended) {
            EXPECT_FALSE(news.failed);
            break;
        }
    }
    inflating.join();
    ASSERT_TRUE(inflation.wait_for_end());
    EXPECT_EQ(inflation.document(), document);
    EXPECT_GT(blocks.size(), 4u);
    EXPECT_EQ(blocks.size(), inflation.blocks().size());
}

// The check in parts that follows the inflation shows a sound stream to match by itself, without
// leaving it to zlib to compress the whole document again.
TEST(StreamInflation, TheCheckInPartsAcceptsASoundStreamWhileItInflates) {
    if (!platform::compression::zlib_matches_level_one()) {
        GTEST_SKIP() << "zlib " << zlibVersion() << " is not a release our encoder was checked against";
    }
    std::string document;
    const std::string stream = large_stream(document);
    for (const std::size_t lanes : {std::size_t{1}, std::size_t{4}}) {
        StreamInflation inflation(stream, ~std::uint64_t{0});
        std::thread inflating([&] { inflation.run(); });
        const std::atomic<bool> stop{false};
        EXPECT_TRUE(platform::compression::is_level_one_deflate_while_inflating(
            inflation, std::string_view(stream).substr(2, stream.size() - 6), lanes, stop))
            << lanes << " lanes";
        inflating.join();
    }
}

}  // namespace
}  // namespace tovra::native::cache::detail::records
