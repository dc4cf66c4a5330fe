// Adversarial inputs: nesting past the limit reads as text, and every shape gives a sound stream
// (no timing here; bench_commonmark prints how time grows with size).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/commonmark/parser.hpp"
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

// What the references of a text expand to.
struct Expansion {
    std::size_t references = 0;  // link and image starts of a reference type
    std::size_t inline_links = 0;
    std::size_t bytes = 0;  // their destinations and titles
    std::string text;       // the text events, joined
};

Expansion expand(std::string_view markdown) {
    Expansion expansion;
    Parser parser(markdown);
    while (const Event* event = parser.next()) {
        if (event->kind == EventKind::text) {
            expansion.text += event->text;
        }
        if (event->kind != EventKind::start ||
            (event->container != Container::link && event->container != Container::image)) {
            continue;
        }
        if (event->link_type == LinkType::inline_link) {
            ++expansion.inline_links;
        } else {
            ++expansion.references;
            expansion.bytes += event->destination.size() + event->title.size();
        }
    }
    return expansion;
}

TEST(Limits, ReferenceExpansionIsBounded) {
    // Each use expands 600 + 400 bytes; short texts may expand 100,000 bytes in all, longer ones
    // as many bytes as they hold.
    const std::string definition =
        "[d]: /" + std::string(599, 'u') + " \"" + std::string(400, 't') + "\"\n\n";
    const std::string uses[] = {"[d] ", "![d][] ", "[x][d] "};
    for (const std::size_t count : {50, 5000, 200000}) {
        std::string markdown = definition;
        for (std::size_t i = 0; i < count; ++i) {
            markdown += uses[i % 3];
        }
        markdown += "[after](/inline)";
        const std::size_t budget = std::max<std::size_t>(markdown.size(), 100000);
        const Expansion expansion = expand(markdown);
        EXPECT_EQ(expansion.references, std::min(count, budget / 1000)) << count;
        EXPECT_LE(expansion.bytes, budget) << count;
        EXPECT_EQ(expansion.inline_links, 1u) << count;
        // The references beyond the bound stay as written.
        EXPECT_EQ(expansion.text.find("[d]") != std::string::npos, count > budget / 1000) << count;
    }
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
