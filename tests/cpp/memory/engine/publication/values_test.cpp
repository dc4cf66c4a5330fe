/*
 * Pins edge results of the helpers behind index rows: times become one signed nanosecond count
 * that stops at plus or minus the largest 64-bit value, and paths and heading lists become text.
 */
#include <gtest/gtest.h>

#include "memory/engine/publication/detail/row_values.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

TEST(IndexValues, TimesAreSignedNanosecondsThatSaturate) {
    constexpr std::int64_t kMax = 9223372036854775807;
    const struct {
        std::int64_t seconds;
        // Nanoseconds count forward from the second, also before the epoch: -2 s plus 500'000'000
        // ns is -1.5 s.
        std::uint32_t nanoseconds;
        std::int64_t expected;
    } cases[] = {
        {0, 0, 0},
        {1, 5, 1'000'000'005},
        {-1, 0, -1'000'000'000},             // one second before the epoch
        {-2, 500'000'000, -1'500'000'000},   // 1.5 seconds before the epoch
        {9'223'372'036, 854'775'807, kMax},  // the largest exact value
        {9'223'372'036, 854'775'808, kMax},  // one past: saturated
        {9'223'372'037, 0, kMax},
        {-9'223'372'037, 0, -kMax},
        {-kMax, 0, -kMax},
        {kMax, 999'999'999, kMax},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unix_nanoseconds(c.seconds, c.nanoseconds), c.expected) << c.seconds;
    }
}

TEST(IndexValues, PathsAndHeadingPathsAsText) {
    // The byte FF is never valid UTF-8, so it becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(path_text("/repo/.ai/a\xFFz.md"), "/repo/.ai/a\xEF\xBF\xBDz.md");
    EXPECT_EQ(joined_heading_path({}), "");
    EXPECT_EQ(joined_heading_path({"Title"}), "Title");
    // An empty heading keeps both separators around it, hence the two spaces.
    EXPECT_EQ(joined_heading_path({"Title", "", "Deep"}), "Title >  > Deep");
}

}  // namespace
}  // namespace tovra::memory::engine::publication::detail
