/*
 * Checks that a result holds either a value or an error, tells the two apart even when their types
 * match, and hands out move-only contents.
 */
#include "platform/result/result.hpp"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace tovra::platform::result {
namespace {

// Success returns the bare string; failure() marks the other side, which the shared type alone
// could not tell apart.
Result<std::string, std::string> halve(int number) {
    if (number % 2 != 0) {
        return failure(std::to_string(number) + " is odd");
    }
    return std::to_string(number / 2);
}

TEST(Result, CarriesEitherSideEvenWhenBothHaveOneType) {
    const auto even = halve(8);
    ASSERT_TRUE(even.ok());
    EXPECT_EQ(even.value(), "4");
    const auto odd = halve(3);
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error(), "3 is odd");
}

TEST(Result, MovesOutValuesThatCannotBeCopied) {
    Result<std::unique_ptr<int>, int> held(std::make_unique<int>(7));
    // value() is called on an rvalue so that the pointer is moved out; a unique_ptr cannot be
    // copied.
    std::unique_ptr<int> taken = std::move(held).value();
    EXPECT_EQ(*taken, 7);
}

TEST(Result, CarriesSuccessWithoutAValue) {
    const auto check = [](int number) -> Result<void, std::string> {
        if (number < 0) {
            return failure(std::string("negative"));
        }
        return {};
    };
    EXPECT_TRUE(check(1).ok());
    auto refused = check(-1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(std::move(refused).error(), "negative");
}

}  // namespace
}  // namespace tovra::platform::result
