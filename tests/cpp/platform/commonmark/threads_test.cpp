// Parsers share nothing: many threads parsing at once get the events one thread gets, and parsers
// that hand their room on to the next (on one thread, or those of large texts while asked) leave
// nothing of their texts to it. A
// build with ThreadSanitizer runs these tests as well (scripts/sanitizers thread).

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/commonmark/keep_workspaces.hpp"
#include "platform/commonmark/parser.hpp"
#include "support/examples.hpp"
#include "support/markdown_generator.hpp"

namespace tovra::platform::commonmark {
namespace {

// Every event with its fields, as one text.
std::string fingerprint(std::string_view markdown) {
    std::string out;
    Parser parser(markdown);
    while (const Event* event = parser.next()) {
        out += std::to_string(static_cast<int>(event->kind)) + "/" +
               std::to_string(static_cast<int>(event->container)) + "/" +
               std::to_string(event->range.start) + "-" + std::to_string(event->range.end) + "/";
        out.append(event->text).append("|").append(event->label).append("|");
        out.append(event->destination).append("|").append(event->title).append("\n");
    }
    return out;
}

TEST(Threads, ParallelParsesMatchOneThread) {
    std::vector<std::string> documents;
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        documents.push_back(testing::generate_markdown(random));
    }
    for (const auto& example : testing::read_commonmark_json(
             testing::markdown_testdata() / "commonmark-0.31.2" / "examples.json")) {
        documents.push_back(example.markdown);
    }
    std::vector<std::string> expected;
    for (const auto& document : documents) {
        expected.push_back(fingerprint(document));
    }

    constexpr int kThreads = 8;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the documents from a different place.
            for (std::size_t i = 0; i < documents.size(); ++i) {
                const std::size_t index = (i + static_cast<std::size_t>(t) * 37) % documents.size();
                mismatches[t] += fingerprint(documents[index]) != expected[index];
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

// Links and footnote references among the events of `markdown`.
int references(std::string_view markdown) {
    int count = 0;
    Parser parser(markdown);
    while (const Event* event = parser.next()) {
        count += (event->kind == EventKind::start && event->container == Container::link) ||
                 event->kind == EventKind::footnote_reference;
    }
    return count;
}

TEST(Threads, ParsersOnOneThreadLeaveNothingToTheNext) {
    // Link and footnote definitions, a heading's attributes, decoded text and a table: what a
    // parser keeps in its tree, its definitions and its arena.
    const std::string first =
        "[a]: /first \"title\"\n[^n]: note\n\n# Head {#id .class}\n\nx &amp; [a] [^n] "
        "&copy;\n\n| p | q |\n|:--|--:|\n| 1 | 2 |\n";
    const std::string second = "[a] [^n] [b]\n\n## Plain\n\n`code` &lt;\n";
    const std::string first_alone = fingerprint(first);
    const std::string second_alone = fingerprint(second);
    EXPECT_EQ(references(first), 2);

    // One after the other, in both orders and again: the second text defines nothing.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(references(second), 0);
        EXPECT_EQ(fingerprint(second), second_alone);
        EXPECT_EQ(fingerprint(first), first_alone);
    }

    // A parser that stays open keeps its views and pointers while others come and go.
    Parser open(first);
    const HeadingAttributes* attributes = nullptr;
    std::vector<std::string_view> views;
    std::vector<std::string> texts;
    while (const Event* event = open.next()) {
        if (event->attributes != nullptr) {
            attributes = event->attributes;
        }
        if (event->kind == EventKind::text) {
            views.push_back(event->text);
            texts.emplace_back(event->text);
        }
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fingerprint(i % 2 == 0 ? second : first),
                  i % 2 == 0 ? second_alone : first_alone);
    }
    ASSERT_NE(attributes, nullptr);
    ASSERT_TRUE(attributes->id.has_value());
    EXPECT_EQ(*attributes->id, "id");
    ASSERT_EQ(attributes->classes.size(), 1U);
    EXPECT_EQ(attributes->classes[0], "class");
    ASSERT_EQ(views.size(), texts.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i], texts[i]);
    }

    // Two parsers read in turns, event by event, and one ended on another thread.
    auto left = std::make_unique<Parser>(first);
    Parser right(second);
    std::string left_events;
    std::string right_events;
    const Event* from_left = left->next();
    const Event* from_right = right.next();
    while (from_left != nullptr || from_right != nullptr) {
        if (from_left != nullptr) {
            left_events.append(from_left->text).append(from_left->destination).append("|");
            from_left = left->next();
        }
        if (from_right != nullptr) {
            right_events.append(from_right->text).append(from_right->destination).append("|");
            from_right = right.next();
        }
    }
    std::thread([&] { left.reset(); }).join();
    const auto joined = [](std::string_view markdown) {
        std::string out;
        Parser parser(markdown);
        while (const Event* event = parser.next()) {
            out.append(event->text).append(event->destination).append("|");
        }
        return out;
    };
    EXPECT_EQ(left_events, joined(first));
    EXPECT_EQ(right_events, joined(second));
    EXPECT_EQ(fingerprint(first), first_alone);
}

// Parsers of large texts hand their workspace to one another across threads while a
// KeepWorkspaces lives: each text still gives the events it gives alone, and leaves nothing of
// its definitions to the next.
TEST(Threads, KeptLargeWorkspacesLeaveNothingToTheNext) {
    std::string defining = "[a]: /first \"title\"\n[^n]: note\n\n";
    std::string using_them;
    while (using_them.size() < 100 * 1024) {
        defining += "x &amp; [a] [^n] *y*\n\n| p | q |\n|:--|--:|\n| 1 |\n\n";
        using_them += "[a] [^n] `code` &lt; [b]\n";
    }
    const std::string defining_alone = fingerprint(defining);
    const std::string using_alone = fingerprint(using_them);
    const KeepWorkspaces keep;
    constexpr int kThreads = 4;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                const bool defines = (round + t) % 2 == 0;
                mismatches[t] += fingerprint(defines ? defining : using_them) !=
                                 (defines ? defining_alone : using_alone);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

}  // namespace
}  // namespace tovra::platform::commonmark
