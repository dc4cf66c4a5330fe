// The byte scans of inline and block parsing against a reading one byte at a time, wherever the
// text ends within the memory they may read.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "platform/commonmark/detail/special_scan.hpp"

namespace tovra::platform::commonmark::detail {
namespace {

// The bytes inline parsing must stop at when strikethrough is on.
std::array<bool, 256> inline_stops() {
    std::array<bool, 256> stops{};
    for (unsigned char c : std::string_view("\n\r\\`&<*_[]!~\0", 14)) {
        stops[c] = true;
    }
    return stops;
}

// Random bytes drawn from the stops, bytes the scan may stop at needlessly (tab, caret) and
// plain ones, `plain` times as many of the latter.
std::string scan_text(std::mt19937& random, std::size_t length, int plain) {
    static constexpr std::string_view kMarks("\n\r\\`&<*_[]!~\0\t^", 15);
    static constexpr std::string_view kPlain = "ab Z.\xC3\xA9";
    std::string text(length, ' ');
    for (char& c : text) {
        c = static_cast<int>(random() % static_cast<unsigned>(plain + 1)) == 0
                ? kMarks[random() % kMarks.size()]
                : kPlain[random() % kPlain.size()];
    }
    return text;
}

TEST(SpecialScan, CandidatesSkipNoStopAndStayWithinTheText) {
    const std::array<bool, 256> stops = inline_stops();
    std::mt19937 random(17);
    for (int round = 0; round < 2000; ++round) {
        const std::size_t length = random() % 90;
        // Half the texts end where the memory ends, the others are followed by more bytes
        // (stops among them), which the scan may read and must not report.
        const std::size_t after = round % 2 == 0 ? 0 : 1 + random() % 40;
        const std::string memory = scan_text(random, length + after, 1 + round % 30);
        const std::string_view text(memory.data(), length);
        for (std::uint32_t pos = 0; pos <= length; ++pos) {
            const std::uint32_t found = next_candidate(text, memory.size(), pos, stops);
            ASSERT_GE(found, pos);
            ASSERT_LE(found, length) << "round " << round << " from " << pos;
            for (std::uint32_t i = pos; i < found; ++i) {
                ASSERT_FALSE(stops[static_cast<unsigned char>(text[i])])
                    << "round " << round << ": stop at " << i << " skipped from " << pos;
            }
        }
    }
}

TEST(SpecialScan, LineFeedFoundIsTheFirstFromThePosition) {
    std::mt19937 random(23);
    // Lines of a few bytes up to a few hundred, across the blocks the scan reads at once.
    for (const unsigned spacing : {1u, 5u, 15u, 16u, 40u, 63u, 64u, 65u, 130u, 400u}) {
        for (int round = 0; round < 40; ++round) {
            std::string text(random() % 300, 'a');
            for (char& c : text) {
                if (random() % spacing == 0) {
                    c = '\n';
                }
            }
            for (std::uint32_t pos = 0; pos <= text.size(); ++pos) {
                const std::size_t expected = std::string_view(text).find('\n', pos);
                ASSERT_EQ(find_line_feed(text, pos),
                          expected == std::string_view::npos ? text.size() : expected)
                    << "spacing " << spacing << " from " << pos;
            }
        }
    }
}

}  // namespace
}  // namespace tovra::platform::commonmark::detail
