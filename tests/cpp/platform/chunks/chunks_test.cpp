#include "platform/chunks/chunks.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pages/idle_return.hpp"

namespace tovra::platform::chunks {
namespace {

bool aligned(const std::byte* data) {
    return reinterpret_cast<std::uintptr_t>(data) % 16 == 0;
}

// Fills each piece with its own byte and checks, at the end, that no piece overwrote another.
struct Filled {
    Piece piece;
    unsigned char fill;
};

void expect_intact(const std::vector<Filled>& pieces) {
    for (const Filled& filled : pieces) {
        for (std::size_t i = 0; i < filled.piece.size(); ++i) {
            ASSERT_EQ(static_cast<unsigned char>(filled.piece.data()[i]), filled.fill);
        }
    }
}

// Pieces of every size class, carved on one thread across several chunks: each is aligned, as
// large as asked, and apart from the others; a request larger than a chunk can hold gets memory
// of its own.
TEST(Chunks, PiecesAreAlignedLargeEnoughAndApart) {
    struct Case {
        std::size_t at_least;
        std::size_t wanted;
    };
    const Case cases[] = {{1, 1},
                          {3, 16 * 1024},
                          {100, 100},
                          {4096, 70000},
                          {70000, 4096},
                          {kLargestCarved, kLargestCarved},
                          {kLargestCarved + 1, 16},
                          {16, kChunkBytes * 2}};
    std::vector<Filled> pieces;
    for (std::size_t round = 0; round < 64; ++round) {
        const Case& c = cases[round % std::size(cases)];
        Piece piece = Piece::carve(c.at_least, c.wanted);
        ASSERT_NE(piece.data(), nullptr);
        EXPECT_TRUE(aligned(piece.data()));
        EXPECT_GE(piece.size(), c.at_least);
        if (c.at_least <= kLargestCarved) {
            EXPECT_LE(piece.size(), std::max(c.wanted, c.at_least) + 15);
        }
        const auto fill = static_cast<unsigned char>(round + 1);
        std::memset(piece.data(), fill, piece.size());
        pieces.push_back({std::move(piece), fill});
    }
    expect_intact(pieces);
}

// The end of a chunk is used: a piece that does not fit whole takes what is left when that is
// at least the least asked, and the next piece starts a new chunk.
TEST(Chunks, TheEndOfAChunkIsUsed) {
    std::vector<Piece> pieces;
    // Carve until a piece comes out shorter than wanted: that was the end of the chunk.
    const std::size_t wanted = 300 * 1024;
    for (std::size_t k = 0; k < 16; ++k) {
        pieces.push_back(Piece::carve(16, wanted));
        if (pieces.back().size() < wanted) {
            break;
        }
    }
    const Piece& last = pieces.back();
    ASSERT_LT(last.size(), wanted);
    const Piece next = Piece::carve(16, 16);
    EXPECT_NE(next.data(), last.data() + last.size());
}

// keep_only gives the unused end back to the thread's chunk only while nothing was carved after
// the piece; otherwise the piece keeps its size.
TEST(Chunks, KeepOnlyGivesBackTheEndOfTheLastPiece) {
    Piece first = Piece::carve(16, 64 * 1024);
    if (first.size() < 64 * 1024) {  // the end of a chunk: start on a fresh one
        first = Piece::carve(16, 64 * 1024);
    }
    first.keep_only(1000);
    EXPECT_EQ(first.size(), 1008u);
    const Piece second = Piece::carve(16, 4096);
    EXPECT_EQ(second.data(), first.data() + 1008);

    first.keep_only(16);
    EXPECT_EQ(first.size(), 1008u) << "something was carved after it";

    Piece own = Piece::own(5000);
    own.keep_only(10);
    EXPECT_EQ(own.size(), 5008u);
}

// A chunk whose pieces are all released, on whatever thread, is handed out again.
TEST(Chunks, ReleasedChunksAreReused) {
    std::vector<Piece> pieces;
    std::thread carver([&] {
        for (int k = 0; k < 4; ++k) {
            pieces.push_back(Piece::carve(16, 128 * 1024));
        }
    });
    carver.join();
    const std::byte* const chunk_start = pieces.front().data();
    std::thread releaser([&] { pieces.clear(); });
    releaser.join();
    std::byte* reused = nullptr;
    std::thread again([&] {
        const Piece piece = Piece::carve(16, 16);
        reused = piece.data();
    });
    again.join();
    EXPECT_EQ(reused, chunk_start);
}

// Threads carving and releasing each other's pieces at once keep every piece's contents.
TEST(Chunks, ThreadsCarveAndReleaseTogether) {
    constexpr int kThreads = 4;
    std::vector<std::vector<Filled>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 400; ++k) {
                Piece piece = Piece::carve(16, 1024 + 4096 * static_cast<std::size_t>(k % 9));
                const auto fill = static_cast<unsigned char>(t * 50 + k % 50);
                std::memset(piece.data(), fill, piece.size());
                kept[t].push_back({std::move(piece), fill});
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        expect_intact(kept[t]);
        // Released by another thread than the one that carved them.
        threads.emplace_back([&, t] { kept[(t + 1) % kThreads].clear(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

// Whether the page that holds `data` is mapped.
bool mapped(const std::byte* data) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(data) & ~(page - 1));
    return mincore(start, page, &resident) == 0;
}

// The chunk of a piece carved (and released) on a thread of its own, now in the pool.
const std::byte* chunk_in_pool() {
    const std::byte* data = nullptr;
    std::thread carver([&] { data = Piece::carve(16, 16).data(); });
    carver.join();
    return data;
}

// A free chunk stays mapped while work goes on and for a while after, for the next batch, and
// goes back to the system once the module has been idle that long.
TEST(Chunks, FreeChunksGoBackOnlyOnceIdle) {
    const auto idle_for = [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); };
    const std::byte* chunk = nullptr;
    {
        const pages::Busy working;
        chunk = chunk_in_pool();
        idle_for(pages::kIdleWhile * 3 / 2);
        EXPECT_TRUE(mapped(chunk));
    }
    EXPECT_TRUE(mapped(chunk));
    for (int waited = 0; waited < 100 && mapped(chunk); ++waited) {
        idle_for(pages::kIdleWhile / 10);
    }
    EXPECT_FALSE(mapped(chunk));
}

}  // namespace
}  // namespace tovra::platform::chunks
