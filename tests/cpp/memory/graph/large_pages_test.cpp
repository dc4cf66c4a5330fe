#include "memory/graph/large_pages.hpp"

#include <cstdint>
#include <numeric>

#include <gtest/gtest.h>

namespace tovra::memory::graph {
namespace {

// Arrays that grow from the heap into mappings of their own, and sizes around the threshold and
// around whole large pages, keep every value and stay aligned for their type.
TEST(LargePages, ArraysKeepTheirValuesAcrossEveryKindOfRoom) {
    Array<std::uint64_t> grown;
    for (std::uint64_t i = 0; i < 700'000; ++i) {  // about 5.3 MB at the end
        grown.push_back(i * 3);
    }
    for (std::uint64_t i = 0; i < grown.size(); ++i) {
        ASSERT_EQ(grown[i], i * 3);
    }
    for (const std::size_t bytes :
         {kLargeArrayBytes - 8, kLargeArrayBytes, kLargeArrayBytes + 8, std::size_t{2} << 20,
          (std::size_t{2} << 20) + 8, (std::size_t{4} << 20) - 8}) {
        Array<std::uint64_t> sized(bytes / sizeof(std::uint64_t));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sized.data()) % alignof(std::uint64_t), 0u);
        std::iota(sized.begin(), sized.end(), std::uint64_t{1});
        EXPECT_EQ(sized.front(), 1u) << bytes;
        EXPECT_EQ(sized.back(), sized.size()) << bytes;
        Array<std::uint64_t> copy = sized;
        EXPECT_EQ(copy, sized) << bytes;
    }
}

TEST(LargePages, ImpossibleSizesFailAsAllocationsDo) {
    ArrayAllocator<std::uint64_t> allocator;
    EXPECT_THROW((void)allocator.allocate(SIZE_MAX / 4), std::bad_alloc);
    EXPECT_THROW((void)allocate_array(SIZE_MAX - 16), std::bad_alloc);
}

}  // namespace
}  // namespace tovra::memory::graph
