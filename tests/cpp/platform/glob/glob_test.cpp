/*
 * Checks compiled glob patterns against a table read from a file and against cases written out
 * here. Compiling gives either a Glob or an error with a message, and a Glob then matches a whole
 * path or matches at any depth. The table serves twice: for its own expected answers, and as
 * material for comparing the any-depth match with patterns that spell out the same meaning. The
 * other tests cover error texts, bytes outside UTF-8, NUL, and inputs long enough to expose slow
 * matching.
 */
#include "platform/glob/glob.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tovra_test_paths.hpp"

namespace tovra::platform::glob {
namespace {

struct Case {
    std::string pattern;
    std::string path;
    std::string expected;  // "1", "0" or "error"
    int line;
};

// Empty fields are kept, because the tables may leave one blank: "a", two tabs and "1" give three
// fields, the middle one empty. The text after the last tab is always added, so there is one field
// more than there are tabs.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The shared case table; the fnmatch oracle reads the same file.
std::vector<Case> read_cases() {
    std::ifstream input(std::string(TOVRA_SOURCE_DIR) + "/tests/cpp/platform/glob/glob_cases.tsv");
    std::vector<Case> cases;
    std::string line;
    // The number is raised for skipped lines too, so it agrees with what an editor shows. If the
    // file cannot be opened the loop ends at once and the list stays empty.
    for (int number = 1; std::getline(input, line); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto fields = split_tabs(line);
        EXPECT_EQ(fields.size(), 4u) << "line " << number;
        // A malformed row is reported above and left out, so the fields can be read by index and
        // the remaining rows still run. The fourth field is required but not stored.
        if (fields.size() == 4) {
            cases.push_back(Case{fields[0], fields[1], fields[2], number});
        }
    }
    return cases;
}

TEST(Glob, CaseTable) {
    const auto cases = read_cases();
    // Keeps a missing or cut-off table from passing as a test without cases.
    ASSERT_GT(cases.size(), 50u);
    for (const Case& c : cases) {
        const auto glob = Glob::compile(c.pattern);
        // Stays "error" when the pattern does not compile, so failing to compile is an expected
        // answer like "1" and "0".
        std::string actual = "error";
        if (glob) {
            actual = glob.value().matches(c.path) ? "1" : "0";
        }
        EXPECT_EQ(actual, c.expected)
            << "line " << c.line << ": pattern '" << c.pattern << "' path '" << c.path << "'"
            << (glob ? "" : " (" + glob.error().message + ")");
    }
}

// At any depth a pattern means what "**/" before it, or the alternation of the pattern and that,
// means; the case table's patterns and paths, and a few deeper paths, serve as material.
TEST(Glob, AtAnyDepthIsAGlobstarInFront) {
    const auto cases = read_cases();
    std::vector<std::string> paths = {"x/y/mod.py", "a/b/c", "a/.hidden/b", "a/", "/a", "a//b"};
    // With n cases the list grows to 6 + 2n paths, and every pattern that compiles is tried on all
    // of them, not just on the path of its own row.
    for (const Case& c : cases) {
        paths.push_back(c.path);
        paths.push_back("deep/er/" + c.path);
    }
    for (const Case& c : cases) {
        const auto glob = Glob::compile(c.pattern);
        const auto prefixed = Glob::compile("**/" + c.pattern);
        if (!glob) {
            continue;
        }
        ASSERT_TRUE(prefixed) << c.pattern;
        const auto alternation = Glob::compile("{" + c.pattern + ",**/" + c.pattern + "}");
        const bool commas_free = c.pattern.find(',') == std::string::npos;
        for (const auto& path : paths) {
            const bool actual = glob.value().matches_at_any_depth(path);
            EXPECT_EQ(actual, prefixed.value().matches(path)) << c.pattern << " / " << path;
            if (alternation && commas_free) {
                EXPECT_EQ(actual, alternation.value().matches(path)) << c.pattern << " / " << path;
            }
        }
    }
}

TEST(Glob, AtAnyDepthKeepsTheCallersPattern) {
    // Braces of its own, and a comma outside braces, which is an ordinary character.
    const auto braces = Glob::compile("{a,b{c,d}}.py").value();
    // The nested braces stand for a.py, bc.py and bd.py, so "bd.py" matches below a folder and
    // "b.py" does not.
    EXPECT_TRUE(braces.matches_at_any_depth("pkg/bd.py"));
    EXPECT_TRUE(braces.matches_at_any_depth("a.py"));
    EXPECT_FALSE(braces.matches_at_any_depth("pkg/b.py"));
    const auto comma = Glob::compile("x,y.py").value();
    EXPECT_TRUE(comma.matches_at_any_depth("pkg/x,y.py"));
    // This path and the next would match if the comma were taken as a separator between
    // alternatives.
    EXPECT_FALSE(comma.matches_at_any_depth("pkg/x"));
    EXPECT_FALSE(comma.matches_at_any_depth("y.py"));
    // Deep paths stay linear for patterns without "**".
    std::string deep;
    // Builds 100,000 nested folders. Starting a full match again at every depth would make the
    // work grow with the square of the length.
    for (int i = 0; i < 100000; ++i) {
        deep += "a/";
    }
    EXPECT_FALSE(Glob::compile("*.py").value().matches_at_any_depth(deep + "b"));
    // The last two components of the path are "a/b", so the match is found at the very end.
    EXPECT_TRUE(Glob::compile("a/b").value().matches_at_any_depth(deep + "b"));
}

// Whole messages are compared: the pattern is quoted as given, followed by the reason.
TEST(Glob, ErrorsNameThePatternAndTheReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[a", "invalid glob '[a': unclosed character class; missing ']'"},
        {"x[z-a]", "invalid glob 'x[z-a]': invalid range 'z-a' in character class"},
        {"{a", "invalid glob '{a': unclosed alternative group; missing '}'"},
        {"a}", "invalid glob 'a}': unopened alternative group; unexpected '}'"},
        {"src/**.py", "invalid glob 'src/**.py': '**' must be a whole path component"},
    };
    for (const auto& [pattern, message] : cases) {
        const auto glob = Glob::compile(pattern);
        ASSERT_FALSE(glob) << pattern;
        EXPECT_EQ(glob.error().message, message);
    }
}

TEST(Glob, BytesThatAreNotUtf8AreCharactersOfTheirOwn) {
    // The byte 0xE9 starts a longer sequence in UTF-8, but a dot follows, so it counts as one
    // character. One "?" takes it and two do not, and the two-byte UTF-8 form of é is a different
    // name.
    const std::string name = "caf\xe9.py";
    EXPECT_TRUE(Glob::compile("caf?.py").value().matches(name));
    EXPECT_TRUE(Glob::compile("*.py").value().matches(name));
    EXPECT_TRUE(Glob::compile(name).value().matches(name));
    EXPECT_FALSE(Glob::compile("caf\xc3\xa9.py").value().matches(name));
    EXPECT_FALSE(Glob::compile("caf??.py").value().matches(name));
    // A truncated sequence in the pattern is literal bytes too.
    EXPECT_TRUE(Glob::compile("a\xc3").value().matches("a\xc3"));
}

TEST(Glob, NulIsAnOrdinaryCharacter) {
    // The length is passed because a string built from the literal alone would end at the NUL.
    const std::string pattern("a\0*", 3);
    EXPECT_TRUE(Glob::compile(pattern).value().matches(std::string("a\0b", 3)));
    EXPECT_FALSE(Glob::compile(pattern).value().matches("ab"));
}

TEST(Glob, LongInputsStayFast) {
    // Classic worst cases for backtracking matchers: both finish at once here.
    const std::string text(100000, 'a');
    std::string stars;
    for (int i = 0; i < 200; ++i) {
        stars += "*a";
    }
    // The text has no b, so the match has to fail, and trying every placement of the 200 stars
    // would take practically forever.
    EXPECT_FALSE(Glob::compile(stars + "b").value().matches(text));
    std::string deep;
    for (int i = 0; i < 200; ++i) {
        deep += "a/";
    }
    std::string globstars;
    for (int i = 0; i < 50; ++i) {
        globstars += "**/a/";
    }
    // Fifty globstars can be spread over 200 equal folders in a vast number of ways, and none ends
    // in b. The next line changes just the last component, and the match succeeds.
    EXPECT_FALSE(Glob::compile(globstars + "b").value().matches(deep + "c"));
    EXPECT_TRUE(Glob::compile(globstars + "c").value().matches(deep + "c"));
}

}  // namespace
}  // namespace tovra::platform::glob
