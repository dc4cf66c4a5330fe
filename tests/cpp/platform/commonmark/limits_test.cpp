// Adversarial inputs: nesting past the limit reads as text, and every shape gives a sound stream
// (no timing here; bench_commonmark prints how time grows with size).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/commonmark/main/parser.hpp"
#include "support/stream_checks.hpp"

namespace tovra::platform::commonmark {
namespace {

std::string repeat(std::string_view unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// The deepest nesting of start events.
std::size_t depth(std::string_view markdown) {
    std::size_t current = 0;
    std::size_t deepest = 0;
    Parser parser(markdown);
    while (const Event* event = parser.next()) {
        if (event->kind == EventKind::start) {
            deepest = std::max(deepest, ++current);
        } else if (event->kind == EventKind::end) {
            --current;
        }
    }
    return deepest;
}

TEST(Limits, BlockNestingStopsAtTheLimit) {
    for (const std::string& markdown :
         {repeat(">", 50000) + " a", repeat("- ", 50000) + "a", repeat("1. ", 30000) + "a",
          repeat("[^x]: > ", 20000) + "a", repeat("a\n: ", 20000)}) {
        EXPECT_LE(depth(markdown), Parser::kMaxBlockNesting + 2) << markdown.substr(0, 20);
    }
    // Below the limit nothing changes.
    EXPECT_EQ(depth(repeat(">", 20) + " a"), 21u);
}

TEST(Limits, AdversarialShapesGiveSoundStreams) {
    const std::vector<std::string> shapes = {
        repeat(">", 20000) + " a\n" + repeat("\n", 1000),
        repeat("- ", 300) + "a\n" + repeat("\n", 2000),
        repeat("[", 30000),
        repeat("]", 30000),
        repeat("[a](", 20000),
        repeat("[a](<b", 20000),
        repeat("[a](b \"", 20000),
        repeat("*a **a ", 20000),
        repeat("*", 30000) + "a" + repeat("*", 30000),
        repeat("~~a ~", 20000),
        repeat("`", 30000),
        repeat("<!--", 20000),
        repeat("<a b='", 20000),
        repeat("![[", 20000) + repeat("]]", 20000),
        "[a]: /u\n\n" + repeat("[a][a] ", 20000),
        repeat("|a", 10000) + "\n" + repeat("|-", 10000) + "\n" + repeat("|b", 10000),
        repeat("a\n: b\n\n", 10000),
        repeat("[^a]: x\n", 10000) + repeat("[^a]", 10000),
        std::string(20000, '\0') + repeat("\xFF\xC3", 10000),
    };
    for (const std::string& markdown : shapes) {
        const auto problems = testing::check_event_stream(markdown, Options::memory_dialect());
        EXPECT_TRUE(problems.empty()) << markdown.substr(0, 40) << ": " << problems.front();
    }
}

}  // namespace
}  // namespace tovra::platform::commonmark
