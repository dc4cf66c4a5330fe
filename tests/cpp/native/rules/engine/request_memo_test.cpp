/*
 * Checks that the memo builds one value per type on first request and hands out the same object
 * afterwards.
 */
#include "native/rules/engine/request_memo.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tovra::native::rules::engine {
namespace {

// Same shape as Second, so only the type can keep the two entries apart.
struct First {
    std::string text;
};
struct Second {
    std::string text;
};

TEST(RequestMemo, BuildsEachKindOnceAndKeepsKindsApart) {
    RequestMemo memo;
    int builds = 0;
    const First& first = memo.get_or_build<First>([&] {
        ++builds;
        return First{"first"};
    });
    const Second& second = memo.get_or_build<Second>([&] {
        ++builds;
        return Second{"second"};
    });
    // First is stored already, so this builder must not run: builds stays at 2.
    const First& again = memo.get_or_build<First>([&] {
        ++builds;
        return First{"rebuilt"};
    });
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(&again, &first);  // still valid after a later kind was added
    EXPECT_EQ(again.text, "first");
    EXPECT_EQ(second.text, "second");
}

}  // namespace
}  // namespace tovra::native::rules::engine
