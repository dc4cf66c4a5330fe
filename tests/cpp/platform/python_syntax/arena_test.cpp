#include "platform/python_syntax/arena.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::platform::python_syntax {
namespace {

struct alignas(32) Wide {
    char bytes[40];
};

struct Small {
    std::uint16_t value = 7;
};

// Every piece handed out is aligned as asked, lies apart from every other piece, and keeps what
// was written into it: sizes and alignments mixed, texts of odd lengths between them, across many
// blocks.
TEST(Arena, PiecesAreAlignedApartAndKeepTheirContents) {
    struct Piece {
        std::byte* start;
        std::size_t size;
        std::size_t alignment;
        unsigned char fill;
    };
    Arena arena;
    std::vector<Piece> pieces;
    const std::size_t sizes[] = {1, 3, 8, 12, 40, 100, 4096, 70000};
    const std::size_t alignments[] = {1, 2, 4, 8, 16, 64};
    for (std::size_t round = 0; round < 600; ++round) {
        const std::size_t size = sizes[round % std::size(sizes)];
        const std::size_t alignment = alignments[(round / 3) % std::size(alignments)];
        auto* start = static_cast<std::byte*>(arena.allocate(size, alignment));
        const auto fill = static_cast<unsigned char>(round);
        std::memset(start, fill, size);
        pieces.push_back({start, size, alignment, fill});
    }
    for (const Piece& piece : pieces) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece.start) % piece.alignment, 0u);
        for (std::size_t i = 0; i < piece.size; ++i) {
            ASSERT_EQ(static_cast<unsigned char>(piece.start[i]), piece.fill);
        }
    }
    EXPECT_GT(arena.reserved_bytes(), std::size_t{600} * 4096);
}

TEST(Arena, ObjectsTextsAndCopies) {
    Arena arena;
    const std::string_view odd = arena.copy_text("abc");
    auto* small = arena.make<Small>();
    auto* wide = arena.make<Wide>();
    const std::vector<std::uint64_t> values = {1, 2, 3};
    const std::span<const std::uint64_t> copied = arena.copy(std::span<const std::uint64_t>(values));
    EXPECT_EQ(odd, "abc");
    EXPECT_EQ(small->value, 7);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % alignof(Small), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % alignof(Wide), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copied.data()) % alignof(std::uint64_t), 0u);
    EXPECT_EQ(std::vector<std::uint64_t>(copied.begin(), copied.end()), values);
    EXPECT_TRUE(arena.copy(std::span<const std::uint64_t>()).empty());
    // A piece of no bytes is still a place in the arena.
    EXPECT_NE(arena.allocate(0, 1), nullptr);
}

TEST(Arena, PaddedTextsEndInZeroBytesOutsideTheirView) {
    Arena arena;
    for (const std::string_view text : {std::string_view("abc"), std::string_view(),
                                        std::string_view("0123456789abcdef0")}) {
        const std::string_view copy = arena.copy_text_padded(text, 16);
        // A piece after it must not land on the zero bytes.
        const std::string_view next = arena.copy_text("zz");
        EXPECT_EQ(copy, text);
        ASSERT_NE(copy.data(), nullptr);
        EXPECT_EQ(std::string(copy.data() + copy.size(), 16), std::string(16, '\0')) << text;
        EXPECT_EQ(next, "zz");
    }
}

}  // namespace
}  // namespace tovra::platform::python_syntax
