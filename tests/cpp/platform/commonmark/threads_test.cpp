// Parsers share nothing: many threads parsing at once get the events one thread gets. A build
// with ThreadSanitizer runs this test as well (scripts/sanitizers thread).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace tovra::platform::commonmark
