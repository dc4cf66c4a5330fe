#include "platform/json/raw_strings.hpp"

#include <cstddef>
#include <string_view>

#include <gtest/gtest.h>

namespace tovra::platform::json {
namespace {

TEST(ClosingQuote, IsTheFirstQuoteThatNoBackslashEscapes) {
    struct Case {
        std::string_view text;
        std::size_t inside;
        std::size_t from;
        std::size_t quote;
    };
    const Case cases[] = {
        {R"("abc")", 1, 1, 4},    {R"("")", 1, 1, 1},
        {R"("a\"b")", 1, 1, 5},                          // an escaped quote
        {R"("a\\")", 1, 1, 4},                           // an escaped backslash before the quote
        {R"("a\\\"b")", 1, 1, 7},                        // three backslashes: the quote is escaped
        {R"(x"\\\\")", 2, 2, 6},  {R"("abc)", 1, 1, 4},  // the text ends first: its size
        {R"("a\")", 1, 1, 4},     {R"("\")", 1, 1, 3},
        {R"("a\"b")", 1, 3, 5},  // from the escaped quote: its backslash still counts
        {R"(\")", 1, 1, 1},      // a backslash before `inside` is not the string's
    };
    for (const Case& c : cases) {
        EXPECT_EQ(closing_quote(c.text, c.inside, c.from), c.quote) << c.text << " from " << c.from;
    }
}

}  // namespace
}  // namespace tovra::platform::json
