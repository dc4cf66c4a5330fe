// Adversarial inputs: nesting past the limit reads as text, and every shape gives a sound stream
// (no timing here; bench_commonmark prints how time grows with size).

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/commonmark/keep_workspaces.hpp"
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

// How deep the paragraph whose text starts with `b` sits (a list and its item are two levels).
std::size_t depth_of_b(std::string_view markdown) {
    std::size_t current = 0;
    Parser parser(markdown);
    while (const Event* event = parser.next()) {
        if (event->kind == EventKind::start) {
            ++current;
            if (event->container == Container::paragraph &&
                markdown.substr(event->range.start, 1) == "b") {
                return current;
            }
        } else if (event->kind == EventKind::end) {
            --current;
        }
    }
    return 0;
}

TEST(Limits, BlankLinesUnderDeepNestingKeepTheOpenContainers) {
    const std::string deep = repeat("- ", 40) + "a\n";
    const struct {
        std::string markdown;
        std::size_t depth;
    } cases[] = {
        {deep + "\n\n\n" + repeat("  ", 40) + "b\n", 81},
        {deep + "\n \n\t\n" + repeat("  ", 10) + "b\n", 21},
        {deep + "\n\n" + "b\n", 1},
        // An item whose only line was a link definition holds nothing: one blank line keeps it,
        // a second closes it.
        {"- - [x]: /u\n\n    b\n", 5},
        {"- - [x]: /u\n\n\n    b\n", 3},
        {"[^a]: - x\n\n\n      b\n", 4},
        {"[^a]: - x\n\n\n    b\n", 2},
        {"> - a\n\n\n  b\n", 1},
    };
    for (const auto& [markdown, expected] : cases) {
        EXPECT_EQ(depth_of_b(markdown), expected) << markdown.substr(markdown.size() - 30);
    }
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

// Heap bytes the allocator has handed out and not taken back.
std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap a parser holds once every event of `markdown` was read, per byte of the text. Its lists
// keep the size the largest block or paragraph gave them, so this is what parsing needed. It
// runs on a thread of its own, which holds no room kept from parsers before.
double held_per_byte(const std::string& markdown) {
    double held = 0.0;
    std::thread([&] {
        const std::size_t before = heap_in_use();
        Parser parser(markdown);
        while (parser.next() != nullptr) {
        }
        const std::size_t after = heap_in_use();
        held = after > before ? static_cast<double>(after - before) / markdown.size() : 0.0;
    }).join();
    return held;
}

// The heap in use once a parser of `markdown` read its events and ended.
std::size_t parse_and_end(const std::string& markdown) {
    {
        Parser parser(markdown);
        while (parser.next() != nullptr) {
        }
    }
    return heap_in_use();
}

// The workspace of a large text goes back to the system as its parser ends, unless a
// KeepWorkspaces lives: then the next parser of a large text takes it, whatever its thread, and
// the last keeper to go gives it back.
TEST(Limits, LargeWorkspacesAreKeptOnlyWhileAsked) {
    std::string markdown;
    while (markdown.size() < 256 * 1024) {
        markdown += "- [a] *b* `c` [[d]]\n";
    }
    std::size_t before = 0;
    std::size_t ended = 0;
    std::size_t kept = 0;
    std::size_t kept_again = 0;
    std::size_t given_back = 0;
    std::thread([&] {
        before = heap_in_use();
        ended = parse_and_end(markdown);
        {
            const KeepWorkspaces keep;
            kept = parse_and_end(markdown);
            std::thread([&] { kept_again = parse_and_end(markdown); }).join();
        }
        given_back = heap_in_use();
    }).join();
    if (before == 0) {
        GTEST_SKIP() << "the allocator does not report what it hands out";
    }
    const auto held = [&](std::size_t now) {
        return now > before ? static_cast<double>(now - before) / markdown.size() : 0.0;
    };
    EXPECT_LT(held(ended), 0.5);
    EXPECT_GT(held(kept), 4.0);
    // The second parser, on another thread, took the kept workspace rather than a new one.
    EXPECT_LT(held(kept_again), held(kept) + 0.5);
    EXPECT_LT(held(given_back), 0.5);
}

std::string repeat_to(std::string_view unit, std::size_t size) {
    return repeat(unit, (size + unit.size() - 1) / unit.size());
}

TEST(Limits, AdversarialShapesHoldMemoryInProportionToTheirLength) {
    // A long paragraph keeps a node per construct and a table a block per written cell until
    // the end; fresh pages, not work, are what made such texts slow. What they hold per byte may
    // not grow with the length, and stays within a bound per shape.
    struct Shape {
        const char* name;
        std::function<std::string(std::size_t)> make;
        double bytes_per_byte;
    };
    const std::vector<Shape> shapes = {
        {"emphasis runs", [](std::size_t n) { return repeat_to("*a **a ", n); }, 48},
        {"strikethrough runs", [](std::size_t n) { return repeat_to("~a ~~a ", n); }, 48},
        {"open brackets", [](std::size_t n) { return repeat_to("[", n); }, 56},
        {"close brackets", [](std::size_t n) { return repeat_to("]", n); }, 8},
        {"nested links",
         [](std::size_t n) { return repeat_to("[", n / 2) + repeat_to("a]", n / 2); }, 56},
        {"reference links",
         [](std::size_t n) { return "[a]: /u\n\n" + repeat_to("[a] [b][a] ", n); }, 44},
        {"footnote references", [](std::size_t n) { return "[^a]: x\n\n" + repeat_to("[^a]", n); },
         24},
        {"table rows", [](std::size_t n) { return "a|b\n-|-\n" + repeat_to("c|d\n", n); }, 170},
        // The empty cells of short rows hold nothing: their events are made as the walk goes.
        {"padded table",
         [](std::size_t n) {
             return repeat_to("|a", n / 8) + "\n" + repeat_to("|-", n / 8) + "\n" +
                    repeat_to("b\n", 3 * n / 4);
         },
         170},
        {"wide table",
         [](std::size_t n) {
             return repeat_to("|a", n / 3) + "\n" + repeat_to("|-", n / 3) + "\n" +
                    repeat_to("|b", n / 3);
         },
         48},
        {"lazy quote lines", [](std::size_t n) { return "> a\n" + repeat_to("b\n", n); }, 84},
    };
    for (const Shape& shape : shapes) {
        const double small = held_per_byte(shape.make(32 * 1024));
        const double large = held_per_byte(shape.make(256 * 1024));
        if (small == 0.0 && large == 0.0) {
            GTEST_SKIP() << "the allocator does not report what it hands out";
        }
        EXPECT_LE(large, shape.bytes_per_byte) << shape.name;
        EXPECT_LE(large, small * 1.2 + 2) << shape.name;
    }
}

}  // namespace
}  // namespace tovra::platform::commonmark
