/*
 * Runs tables of pattern, text and expected answer through Glob, with case folding switched on or
 * off for a whole table. The tables take the syntax by area: wildcards within a folder, double
 * stars, byte classes, malformed patterns, escapes and folding. A malformed pattern raises no
 * error here; it matches nothing. The last test uses long inputs on which a matcher that tries
 * every split between the stars would not finish.
 */
#include "platform/git/detail/glob.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tovra::platform::git::detail {
namespace {

struct GlobCase {
    std::string pattern;
    std::string text;
    bool matches;
};

// A mismatch does not stop the loop, so one run reports all failing rows with their pattern and
// text.
void expect_cases(const std::vector<GlobCase>& cases, bool fold_case) {
    for (const GlobCase& c : cases) {
        EXPECT_EQ(Glob(c.pattern).matches(c.text, fold_case), c.matches)
            << "pattern " << c.pattern << " text " << c.text;
    }
}

TEST(Glob, StarsAndQuestionMarksStayWithinOneFolder) {
    expect_cases(
        {
            {"*.md", "a.md", true},
            {"*.md", "dir/a.md", false},
            {"a*", "a", true},
            {"a?c", "abc", true},
            {"a?c", "a/c", false},
            {"a*c", "a/c", false},
            {"*/b", "a/b", true},
            {"*/b", "a/x/b", false},
            {"*", "", true},
            {"?", "", false},
            {"abc", "abc", true},
            {"abc", "abcd", false},
            {"", "", true},
            {"", "a", false},
        },
        false);
}

TEST(Glob, DoubleStarsBetweenSlashesCrossFolders) {
    expect_cases(
        {
            {"**/b", "b", true},
            {"**/b", "a/b", true},
            {"**/b", "a/x/b", true},
            {"**/b", "sub", false},
            {"**/b", "ab", false},
            {"a/**/b", "a/xb", false},
            {"x**/b", "xb", false},  // not leading: a plain star
            {"a/**/b", "a/b", true},
            {"a/**/b", "a/x/y/b", true},
            {"a/**/b", "ab", false},
            {"a/**", "a/x/y", true},
            {"a/**", "a", false},
            {"**", "a/b/c", true},
            {"**/", "a/", true},
            // Not between slashes: a "**" is a plain "*".
            {"a**b", "a/b", false},
            {"a**b", "axxb", true},
            {"**b", "x/b", false},
            {"a/**b", "a/x/b", false},
            {"a/**b", "a/xb", true},
            // An escaped slash ends a "**" too, but offers no empty folder.
            {"**\\/b", "x/b", true},
            {"**\\/b", "b", false},
        },
        false);
}

// A "]" in first place, also after "!" or "^", is a member and does not close the class. A "-" in
// first or last place is a member too, and a backward range such as "c-a" holds nothing.
TEST(Glob, ByteClasses) {
    // In "[[:alpha]" the name is never closed by ":]", so the class holds the bytes [ : a l p h,
    // and "p" matches as one of them.
    expect_cases(
        {
            {"[abc]", "b", true},
            {"[abc]", "d", false},
            {"[!abc]", "d", true},
            {"[^abc]", "a", false},
            {"[a-c]x", "bx", true},
            {"[c-a]", "b", false},
            {"[]]", "]", true},
            {"[!]]", "a", true},
            {"[]a]", "a", true},
            {"[-a]", "-", true},
            {"[a-]", "-", true},
            {"[\\]]", "]", true},
            {"[a\\-z]", "m", false},
            {"[a\\-z]", "-", true},
            {"[[:digit:]]", "7", true},
            {"[[:digit:]x]", "x", true},
            {"[[:alpha:]]", "7", false},
            {"[[:space:]]", "\t", true},
            {"[[:space:]]", "\v", false},
            {"[[:punct:]]", "~", true},
            {"[[:upper:][:digit:]]", "Q", true},
            {"[[:xdigit:]]", "g", false},
            // "[:" without ":]" is a plain "[".
            {"[[:]", "[", true},
            {"[[:]", ":", true},
            {"[[:alpha]", "p", true},
            // Classes never match "/".
            {"a[/]b", "a/b", false},
            {"a[!x]b", "a/b", false},
        },
        false);
}

// An unclosed class does not fall back to literal text, so "[abc" fails even on itself. A
// backslash at the end has no byte to make literal, so that pattern fails with and without the
// backslash in the text.
TEST(Glob, MalformedPatternsMatchNothing) {
    expect_cases(
        {
            {"[abc", "a", false},
            {"[abc", "[abc", false},
            {"[[:nosuch:]]", "a", false},
            {"[[::]]", ":", false},
            {"abc\\", "abc\\", false},
            {"abc\\", "abc", false},
            {"*[", "x[", false},
        },
        false);
}

TEST(Glob, BackslashMakesTheNextByteLiteral) {
    expect_cases(
        {
            {"\\*", "*", true},
            {"\\*", "a", false},
            {"\\#a", "#a", true},
            {"a\\?", "a?", true},
            {"\\a", "a", true},
        },
        false);
}

// For "x[A]" the text byte A is folded to a, which differs from the member A. The member x in
// "[x]" does equal the folded X, and ranges and named classes accept either case.
TEST(Glob, CaseFoldingFoldsTheTextAndLiteralsButNotSingleClassMembers) {
    expect_cases(
        {
            {"*.MD", "a.md", true},
            {"abc", "ABC", true},
            {"[a-c]", "B", true},
            {"[A-C]", "b", true},
            {"[[:upper:]]", "q", true},
            {"[[:lower:]]", "Q", true},
            {"[x]", "X", true},
            {"x[A]", "xA", false},  // as Git: the text is folded, the member is not
        },
        true);
    // The same pairs as above fail without folding, so the matches there come from the flag.
    expect_cases({{"*.MD", "a.md", false}, {"[a-c]", "B", false}}, false);
}

TEST(Glob, ManyStarsStayFast) {
    std::string pattern;
    for (int i = 0; i < 40; ++i) {
        pattern += "*a";
    }
    pattern += "b";
    // Forty stars over 4000 equal bytes can be split in an astronomical number of ways, and none
    // of them helps because the text has no b. The next line adds the b, and the same pattern
    // matches.
    EXPECT_FALSE(Glob(pattern).matches(std::string(4000, 'a'), false));
    EXPECT_TRUE(Glob(pattern).matches(std::string(4000, 'a') + "b", false));
    EXPECT_FALSE(Glob("**/**/**/**/**/**/**/**/x").matches(std::string(2000, '/') + "y", false));
}

}  // namespace
}  // namespace tovra::platform::git::detail
