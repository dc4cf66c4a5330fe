// The counts of blocks a parser gives before its first event, against the start events of its
// stream, over every conformance example.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/commonmark/parser.hpp"
#include "support/examples.hpp"

namespace tovra::platform::commonmark::testing {
namespace {

std::vector<Example> every_example() {
    const auto data = markdown_testdata();
    std::vector<Example> examples =
        read_commonmark_json(data / "commonmark-0.31.2" / "examples.json");
    for (const char* file :
         {"blockquotes_tags.txt", "definition_lists.txt", "footnotes.txt", "heading_attrs.txt",
          "regression.txt", "strikethrough.txt", "table.txt"}) {
        for (Example& example : read_example_file(data / "extensions" / file)) {
            examples.push_back(std::move(example));
        }
    }
    return examples;
}

// Every block container whose start events come from blocks alone. Paragraphs are left out
// (one of link reference definitions alone is a block without events), and so are table cells
// (a short row's padding cells are events without blocks).
constexpr std::array kCounted = {
    Container::heading,
    Container::block_quote,
    Container::code_block,
    Container::html_block,
    Container::list,
    Container::item,
    Container::footnote_definition,
    Container::definition_list,
    Container::definition_title,
    Container::definition,
    Container::table,
    Container::table_head,
    Container::table_row,
};

TEST(BlockCounts, MatchTheStartEventsOfEveryExample) {
    const std::vector<Example> examples = every_example();
    ASSERT_GT(examples.size(), 652u);
    for (const Example& example : examples) {
        Parser parser(example.markdown, Options::memory_dialect());
        const BlockCounts counts = parser.block_counts();
        BlockCounts started;
        while (const Event* event = parser.next()) {
            if (event->kind == EventKind::start) {
                ++started.by_container[static_cast<std::size_t>(event->container)];
            }
        }
        for (const Container container : kCounted) {
            EXPECT_EQ(counts[container], started[container])
                << example.file << " example " << example.number << ", container "
                << static_cast<int>(container) << ":\n"
                << example.markdown;
        }
        EXPECT_GE(counts[Container::paragraph], started[Container::paragraph]);
        EXPECT_EQ(counts[Container::emphasis], 0u);
    }
}

}  // namespace
}  // namespace tovra::platform::commonmark::testing
