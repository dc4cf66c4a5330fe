#include "native/rules/naming/fnmatchcase.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::native::rules::naming {
namespace {

struct MatchCase {
    std::string pattern;
    std::string name;
    bool matches;
};

TEST(Fnmatchcase, AnswersAsPythonDoes) {
    const std::vector<MatchCase> cases = {
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"**", "abc", true},
        {"is_*", "is_ready", true},
        {"is_*", "Is_ready", false},  // case-sensitive
        {"?", "é", true},             // one character, two bytes
        {"?", "ab", false},
        {"??", "é", false},
        {"get_*_value", "get_x_value", true},
        {"*_value", "value", false},
        {"\\*", "\\x", true},  // the backslash is a literal, the star still a star
        {"\\*", "*", false},
        {"[abc]", "b", true},
        {"[!abc]", "b", false},
        {"[!abc]", "d", true},
        {"[a-c]x", "bx", true},
        {"[a--b]", "b", true},  // "a-" then "-b": only b survives the reversed range
        {"[a--b]", "a", false},
        {"[a--b]", "-", false},
        {"[z-a]", "m", false},  // a reversed range matches nothing
        {"[z-a]", "z", false},
        {"[!b-a]", "q", true},  // reversed and negated: any one character
        {"[!b-a]", "", false},
        {"[]]", "]", true},
        {"[!]]", "]", false},
        {"[!]]", "a", true},
        {"[!]", "[!]", true},  // no class: three literals
        {"[!]", "!", false},
        {"[", "[", true},
        {"a[", "a[", true},
        {"[a-]", "-", true},  // a hyphen at the end is a member
        {"[-a]", "-", true},
        {"[a-z-0]", "-", true},  // the hyphen right after a range is a member
        {"[a-z-0]", "m", true},
        {"[ä-ü]", "ö", true},
        {"[ä-ü]", "o", false},
        {"[^a]", "^", true},  // a caret is a member, never a negation
        {"[^a]", "b", false},
        {"*a*a*a*a*a*b", std::string(60, 'a'), false},  // no backtracking blow-up
    };
    for (const auto& [pattern, name, matches] : cases) {
        EXPECT_EQ(fnmatchcase(name, pattern), matches) << pattern << " / " << name;
    }
}

}  // namespace
}  // namespace tovra::native::rules::naming
