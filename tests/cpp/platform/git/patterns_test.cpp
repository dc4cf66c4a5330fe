/*
 * Checks how the content of an ignore file becomes a list of patterns, and how those patterns are
 * matched against paths. The parser tests look at which lines survive, with their text, line
 * number and negation. The matching table parses one pattern per row and applies it relative to
 * the folder of its file. The last test combines both steps and checks which line of a list
 * decides for a path.
 */
#include "platform/git/detail/patterns.hpp"

#include <gtest/gtest.h>

namespace tovra::platform::git::detail {
namespace {

struct Line {
    std::string text;
    std::uint32_t line;
    bool negated;
};

std::vector<Line> lines_of(const PatternList& list) {
    std::vector<Line> lines;
    for (const ExcludePattern& pattern : list.patterns) {
        lines.push_back(Line{pattern.text(), pattern.line(), pattern.negated()});
    }
    return lines;
}

TEST(PatternFile, KeepsPatternsWithTheirLinesAsWritten) {
    const std::string content =
        "\xEF\xBB\xBF"
        "# a comment\n"
        "\n"
        "*.md   \n"
        "trailing\\ \n"
        "\\#hash\n"
        "\\!bang\n"
        "!keep.md\r\n"
        "  # not a comment\n"
        "dir/\n"
        "!\n"
        "/\n"
        "last";
    const auto lines = lines_of(parse_pattern_file(content, "", std::nullopt));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].text, "*.md");
    EXPECT_EQ(lines[0].line, 3u);
    EXPECT_EQ(lines[1].text, "trailing\\ ");
    EXPECT_EQ(lines[2].text, "\\#hash");
    // The text keeps its backslash, which is what stops the "!" from negating the pattern.
    EXPECT_EQ(lines[3].text, "\\!bang");
    EXPECT_FALSE(lines[3].negated);
    // The carriage return is dropped with the line end, while the "!" stays in the text and also
    // sets the negated flag.
    EXPECT_EQ(lines[4].text, "!keep.md");
    EXPECT_TRUE(lines[4].negated);
    EXPECT_EQ(lines[4].line, 7u);
    EXPECT_EQ(lines[5].text, "  # not a comment");
    EXPECT_EQ(lines[6].text, "dir/");
    EXPECT_EQ(lines[7].text, "last");
    // Dropped lines still count towards the number, and the last line needs no line end.
    EXPECT_EQ(lines[7].line, 12u);
}

// The base is the folder that holds the ignore file, and the path includes it: "/c.md" with base
// "a" matches "a/c.md".
struct MatchCase {
    std::string pattern;
    std::string base;
    std::string path;
    bool is_directory;
    bool matches;
};

TEST(ExcludePattern, MatchesAsGitDoes) {
    const std::vector<MatchCase> cases = {
        // Without "/": the last component, at any depth below the file's folder.
        {"*.md", "", "a/b/c.md", false, true},
        {"c.md", "", "a/b/c.md", false, true},
        {"b", "", "a/b", true, true},
        // A trailing "/" is for folders only.
        {"b/", "", "a/b", true, true},
        {"b/", "", "a/b", false, false},
        // A leading or inner "/" anchors to the file's folder.
        {"/c.md", "", "c.md", false, true},
        {"/c.md", "", "a/c.md", false, false},
        {"a/c.md", "", "a/c.md", false, true},
        {"a/c.md", "", "x/a/c.md", false, false},
        {"c.md", "a", "a/c.md", false, true},
        {"/c.md", "a", "a/c.md", false, true},
        {"/c.md", "a", "a/b/c.md", false, false},
        {"b/c.md", "a", "a/b/c.md", false, true},
        {"b/c.md", "a", "ab/c.md", false, false},
        {"b/c.md", "a", "x/b/c.md", false, false},
        {"b/*.md", "", "b/x.md", false, true},
        {"b/*.md", "", "b/y/x.md", false, false},
        {"b/**/*.md", "", "b/y/z/x.md", false, true},
        {"**/b/*.md", "", "x/y/b/q.md", false, true},
        // A "**" right after a literal lead counts as leading.
        {"ab**/c", "", "abc", false, true},
        {"ab**/c", "", "abx/y/c", false, true},
        // Escapes.
        {"\\#hash", "", "#hash", false, true},
        {"\\!bang", "", "!bang", false, true},
        {"trailing\\ ", "", "trailing ", false, true},
        {"!keep.md", "", "keep.md", false, true},
    };
    for (const MatchCase& c : cases) {
        const auto pattern = ExcludePattern::parse(c.pattern, 1);
        ASSERT_TRUE(pattern.has_value()) << c.pattern;
        // Tells whether the pattern applies, not whether the path is excluded: "!keep.md" matches
        // "keep.md", and the caller has to look at the negation.
        EXPECT_EQ(pattern->matches(c.path, c.base, c.is_directory, false), c.matches)
            << c.pattern << " in '" << c.base << "' on " << c.path;
    }
}

// Spaces at the end are cut, so a line of spaces has nothing left. In "!/" nothing remains once
// the negation and the slash are taken away.
TEST(ExcludePattern, LinesWithoutAPatternAreDropped) {
    for (const std::string line : {"", "   ", "!", "/", "!/"}) {
        EXPECT_FALSE(ExcludePattern::parse(line, 1).has_value()) << "'" << line << "'";
    }
}

TEST(PatternFile, TheLastMatchingLineDecides) {
    const PatternList list = parse_pattern_file("*.md\n!keep.md\n", "", std::nullopt);
    // Both lines match this path and the later one is returned. When no line matches the result is
    // a null pointer, as for "other.txt".
    EXPECT_EQ(last_matching_pattern(list, "keep.md", false, false)->text(), "!keep.md");
    EXPECT_EQ(last_matching_pattern(list, "other.md", false, false)->text(), "*.md");
    EXPECT_EQ(last_matching_pattern(list, "other.txt", false, false), nullptr);
    EXPECT_EQ(last_matching_pattern(list, "OTHER.MD", false, true)->text(), "*.md");
}

}  // namespace
}  // namespace tovra::platform::git::detail
