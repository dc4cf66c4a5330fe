/*
 * Checks the six position lists that extract_hygiene collects from a Python module: docstrings,
 * generic raises, asserts, swallowing handlers, and strings and numbers in comparisons. Each list
 * has its own test, mostly a table of short sources that reads one field of the result and ignores
 * the rest. Expected positions are in the extractor's order, which is breadth first and so often
 * differs from source order. Lines start at 1 and columns at 0.
 */
#include "facts/families/hygiene/extract_hygiene.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"

namespace tovra::facts::families::hygiene {
namespace {

using Positions = std::vector<positions::LinePosition>;

HygieneRows rows_of(std::string_view source) {
    // Kept as a named local so that the program outlives the extraction that reads it.
    const ParsedSource parsed(source);
    return extract_hygiene(parsed.program);
}

TEST(ExtractHygiene, DocstringsOverSeveralLinesOrHoldingALineFeed) {
    struct Case {
        std::string source;
        Positions docstrings;
    };
    // Either sign is enough: a statement that spans lines, or a line feed in the decoded text. The
    // parenthesized pair has no line feed in its value yet counts, and its position is that of the
    // parenthesis at column 0, not of the string at column 1. In the last source r is listed
    // before p and q because it is less deep.
    const Case cases[] = {
        {"", {}},
        {"\"\"\"Short.\"\"\"", {}},
        {"\"\"\"Long.\n\"\"\"", {{1, 0}}},
        // By the decoded text: an escaped line feed counts, a raw one does not.
        {"'a\\nb'", {{1, 0}}},
        {"r'a\\nb'", {}},
        {"'\\N{LINE FEED}'", {{1, 0}}},
        {"'a' '\\n'", {{1, 0}}},
        {"('a'\n 'b')", {{1, 0}}},
        // Only plain strings, and only as the first statement.
        {"f'''a\n'''", {}},
        {"b'''a\n'''", {}},
        {"x = 1\n'''a\n'''", {}},
        {"def f():\n    x = 1\n    '''a\n    '''", {}},
        // The module, then plain functions, async functions and classes, each breadth first.
        {"'''m\n'''\nclass C:\n    '''c\n    '''\n    async def a():\n        '''a\n        '''\n"
         "    def p():\n        '''p\n        '''\n        def q():\n            '''q\n'''\n"
         "def r():\n    '''r\n'''",
         {{1, 0}, {16, 4}, {10, 8}, {13, 12}, {7, 8}, {4, 4}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows_of(c.source).multiline_docstrings, c.docstrings) << c.source;
    }
}

TEST(ExtractHygiene, GenericRaisesByTheirLeftmostName) {
    const HygieneRows rows = rows_of(
        "raise ValueError\n"
        "raise ValueError('bad') from err\n"
        "raise KeyError(k)\n"
        "raise Exception.with_traceback(tb)\n"
        "raise RuntimeError()()\n"
        "raise errors.ValueError()\n"
        "raise builtins.ValueError\n"
        "raise\n"
        "raise self.error\n"
        "raise CustomError()\n"
        "raise LookupError\n"
        "raise (ValueError if a else TypeError)\n"
        "def f():\n    if x:\n        raise NotImplementedError\n    raise AssertionError\n");
    EXPECT_EQ(rows.generic_raises,
              (Positions{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {16, 4}, {15, 8}}));
}

TEST(ExtractHygiene, AssertsBreadthFirst) {
    EXPECT_EQ(rows_of("def f():\n    assert a\nassert b, 'm'\n").asserts,
              (Positions{{3, 0}, {2, 4}}));
}

TEST(ExtractHygiene, SwallowingHandlers) {
    struct Case {
        std::string handler;
        bool swallows;
    };
    // The handler must name exactly Exception, bind no variable and hold one statement: continue,
    // or a return of None, False, an empty dict or an empty tuple. A bare return, pass or an empty
    // list does not count.
    const Case cases[] = {
        {"except Exception:\n        continue", true},
        {"except Exception:\n        return None", true},
        {"except Exception:\n        return False", true},
        {"except Exception:\n        return {}", true},
        {"except Exception:\n        return ()", true},
        {"except Exception: continue", true},
        {"except Exception:\n        pass", false},
        {"except Exception:\n        return", false},
        {"except Exception:\n        return []", false},
        {"except Exception:\n        return ''", false},
        {"except Exception:\n        return 0", false},
        {"except Exception:\n        return True", false},
        {"except Exception:\n        return {1: 2}", false},
        {"except Exception:\n        return None\n        pass", false},
        {"except Exception as exc:\n        return None", false},
        {"except (Exception,):\n        continue", false},
        {"except BaseException:\n        continue", false},
        {"except builtins.Exception:\n        continue", false},
        {"except:\n        continue", false},
    };
    for (const Case& c : cases) {
        const std::string source = "for x in y:\n    try:\n        pass\n    " + c.handler;
        EXPECT_EQ(rows_of(source).swallowing_handlers,
                  (c.swallows ? Positions{{4, 4}} : Positions{}))
            << c.handler;
    }
}

TEST(ExtractHygiene, ComparedStrings) {
    struct Case {
        std::string test;
        Positions strings;
    };
    // Tuples, lists and sets are searched at any depth shown here, and so is a frozenset call with
    // a single argument; dicts are not. The main guard is exempt only in its exact form, __name__
    // on the left, one == and nothing chained, though its string may be written in pieces.
    const Case cases[] = {
        {"mode == 'fast'", {{1, 8}}},
        {"mode in ('a', 'b')", {{1, 9}, {1, 14}}},
        {"mode in frozenset({'a'})", {{1, 19}}},
        {"mode in frozenset(['a'], x=1)", {}},
        {"mode in sets.frozenset(['a'])", {}},
        {"'a' < x < 'b'", {{1, 0}, {1, 10}}},
        {"x == [('a', ['b']), {'c'}]", {{1, 7}, {1, 13}, {1, 21}}},
        {"x == {'a': 'b'}", {}},
        {"x == f'a' or x == b'a' or x == 'a' 'b'", {{1, 31}}},
        {"__name__ == '__main__'", {}},
        {"__name__ == '__ma' 'in__'", {}},
        {"'__main__' == __name__", {{1, 0}}},
        {"__name__ != '__main__'", {{1, 12}}},
        {"__name__ == '__main__' == x", {{1, 12}}},
        {"x == -'a'", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows_of(c.test).comparison_strings, c.strings) << c.test;
    }
}

TEST(ExtractHygiene, ComparedNumbersOtherThanMinusOneZeroAndOne) {
    struct Case {
        std::string test;
        Positions numbers;
    };
    // A minus sign belongs to the number, so -2 is reported at the sign, but +5, ~5 and --2 are
    // not treated as numbers. The long float rounds to exactly 1.0 and is allowed.
    // 18446744073709551617 is 2 to the 64th plus 1, which would wrap to an allowed 1 in a 64-bit
    // word. 1j is reported, as only imaginary zero is exempt.
    const Case cases[] = {
        {"len(x) > 3", {{1, 9}}},
        {"x == [1, 2]", {{1, 9}}},
        {"x in (2, 3)", {{1, 6}, {1, 9}}},
        {"n > -1", {}},
        {"n > -2", {{1, 4}}},
        {"x == -2.5", {{1, 5}}},
        {"x == 0 or x >= -1 or x == 1.0 or x == -0 or x == -0.0 or x == 0x1", {}},
        {"x == +5 or x == ~5 or x == --2 or x == True", {}},
        {"x == 0.5 or x == 1j or x == 1_0", {{1, 5}, {1, 17}, {1, 28}}},
        // Floats by their correctly rounded value; imaginary parts of zero are allowed.
        {"x == 1.0000000000000000001 or x == 0e0 or x == 0j or x == -0j", {}},
        {"x == 1e400", {{1, 5}}},
        // Integers too large for any machine word.
        {"x == 18446744073709551617", {{1, 5}}},
        {"x == -340282366920938463463374607431768211456", {{1, 5}}},
        {"1 < x < 2 < 3", {{1, 8}, {1, 12}}},
        // Comparisons breadth first: the outer one before those inside it.
        {"(a == 5) == (b == (c == 6)) == 7", {{1, 31}, {1, 6}, {1, 24}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows_of(c.test).comparison_numbers, c.numbers) << c.test;
    }
}

TEST(ExtractHygiene, EmptyModuleGivesSixEmptyLists) {
    // The 1 is a call argument, not part of a comparison, so no list gets an entry.
    EXPECT_EQ(rows_of("x = f(1)\n"), HygieneRows{});
}

}  // namespace
}  // namespace tovra::facts::families::hygiene
