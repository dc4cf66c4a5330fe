/*
 * Checks the handle that owns a parsed program together with its source, line index and cache of
 * fact rows. Parsing gives either a handle or an error, one text at a time or many in input order.
 * Copies of a handle share one cache, so rows extracted through one copy are read by the others,
 * also across threads, while a second parse of the same text starts with empty slots.
 */
#include "facts/program/program_handle.hpp"
#include "at_once.hpp"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::facts::program {
namespace {

ProgramHandle parsed(std::string_view source) {
    auto program = ProgramHandle::parse(source, 3, 12);
    if (!program) {
        throw std::runtime_error("refused: " + program.error().message);
    }
    return std::move(program).value();
}

TEST(ProgramHandle, ParseKeepsTheProgramOrGivesTheFailure) {
    const std::string source = "x = 1  # one\n";
    const ProgramHandle program = parsed(source);
    EXPECT_EQ(program.source(), source);
    EXPECT_NE(program.source().data(), source.data());  // an owned copy
    EXPECT_EQ(program.major(), 3);
    EXPECT_EQ(program.minor(), 12);
    EXPECT_EQ(program.module().body.size(), 1u);
    // The text is 13 bytes long including its line feed, so a second line starts at 13, the end of
    // the text.
    EXPECT_EQ(program.lines().line_starts(), (std::vector<std::uint64_t>{0, 13}));

    // The bracket is left open, and the error must name a line and carry a message.
    const auto refused = ProgramHandle::parse("x = (\n", 3, 12);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().line, 1u);
    EXPECT_FALSE(refused.error().message.empty());
}

TEST(ProgramHandle, ParseManyKeepsInputOrder) {
    EXPECT_TRUE(ProgramHandle::parse_many({}, 3, 12).empty());

    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) {
        // Texts 3, 10, 17 and so on do not parse. The others carry their own index, so a result in
        // the wrong place would show.
        texts.push_back(i % 7 == 3 ? "def (" : "x = " + std::to_string(i) + "\n");
    }
    // The views point into texts, which must stay unchanged while they are in use.
    const std::vector<std::string_view> sources(texts.begin(), texts.end());
    const auto programs = ProgramHandle::parse_many(sources, 3, 12);
    ASSERT_EQ(programs.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(programs[i].has_value(), i % 7 != 3) << i;
        if (programs[i]) {
            EXPECT_EQ(programs[i]->source(), texts[i]);
        }
    }
}

TEST(ProgramHandle, CopiesShareOneCacheAndSeparateParsesShareNothing) {
    const std::string source = "# a\nx = 1  # b\n";
    const ProgramHandle program = parsed(source);
    const ProgramHandle copy = program;  // NOLINT: the copy is the point
    const auto& rows = program.comment_rows();
    EXPECT_EQ(&copy.comment_rows(), &rows);
    // Lines count from 1 and columns from 0: "x = 1" and two spaces put "# b" at column 7.
    EXPECT_EQ(rows, (std::vector<families::comment::CommentRow>{{"# a", 1, 0}, {"# b", 2, 7}}));

    const ProgramHandle again = parsed(source);
    EXPECT_NE(&again.data(), &program.data());
    EXPECT_FALSE(again.data().cache.comment.filled());
    EXPECT_EQ(again.comment_rows(), rows);
}

TEST(ProgramHandle, ExtractRowsFillsTheFamilysSlot) {
    const ProgramHandle program = parsed("x = 1  # c\n");
    EXPECT_FALSE(program.data().cache.comment.filled());
    program.extract_rows(FactFamily::comment);
    EXPECT_TRUE(program.data().cache.comment.filled());
    EXPECT_EQ(program.comment_rows().size(), 1u);
}

TEST(ProgramHandle, ConcurrentFirstRequestsReadOneExtraction) {
    std::string source;
    for (int i = 0; i < 2000; ++i) {
        source += "x = " + std::to_string(i) + "  # comment " + std::to_string(i) + "\n";
    }
    for (int round = 0; round < 20; ++round) {
        const ProgramHandle program = parsed(source);
        std::vector<const std::vector<families::comment::CommentRow>*> seen(8);
        testing::at_once(seen.size(), [&](std::size_t t) {
            const ProgramHandle copy = program;
            // Even threads fill through extract_rows and odd ones through the accessor, and both
            // ways must reach the same slot.
            if (t % 2 == 0) {
                copy.extract_rows(FactFamily::comment);
            }
            seen[t] = &copy.comment_rows();
        });
        for (const auto* rows : seen) {
            EXPECT_EQ(rows, seen[0]);
        }
        ASSERT_EQ(seen[0]->size(), 2000u);
        EXPECT_EQ(seen[0]->back(), (families::comment::CommentRow{"# comment 1999", 2000, 10}));
    }
}

TEST(ProgramHandle, SourceLineCountFollowsSplitlinesNotTheLineIndex) {
    // The form feed ends a line for splitlines, giving two, but the line index breaks at line
    // feeds alone and keeps one start.
    const ProgramHandle program = parsed("x = 1  #\fnote");
    EXPECT_EQ(program.source_line_count(), 2u);
    EXPECT_EQ(program.lines().line_starts().size(), 1u);
    EXPECT_EQ(parsed("").source_line_count(), 0u);
}

}  // namespace
}  // namespace tovra::facts::program
