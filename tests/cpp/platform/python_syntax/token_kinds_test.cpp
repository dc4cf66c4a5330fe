/*
 * Walks the token kinds by number and checks that the name and spelling tables agree with the
 * enumeration.
 */
#include "platform/python_syntax/token_types.hpp"

#include <set>
#include <string_view>

#include <gtest/gtest.h>

namespace tovra::platform::python_syntax {
namespace {

TEST(TokenKinds, NamesAreUniqueAndSpellingsMatchKinds) {
    std::set<std::string_view> names;
    std::set<std::string_view> spellings;
    // Relies on the kinds being numbered from 0 without gaps, with error last.
    for (int i = 0; i <= static_cast<int>(TokenKind::error); ++i) {
        const auto kind = static_cast<TokenKind>(i);
        EXPECT_TRUE(names.insert(token_kind_name(kind)).second) << token_kind_name(kind);
        const auto text = token_kind_text(kind);
        // Kinds without a fixed spelling share the empty text, so only the others must differ.
        if (!text.empty()) {
            EXPECT_TRUE(spellings.insert(text).second) << text;
        }
    }
    EXPECT_EQ(token_kind_text(TokenKind::kw_nonlocal), "nonlocal");
    EXPECT_EQ(token_kind_text(TokenKind::double_slash_equal), "//=");
    EXPECT_EQ(token_kind_text(TokenKind::exclamation), "!");
    EXPECT_EQ(token_kind_name(TokenKind::error), "error");
}

}  // namespace
}  // namespace tovra::platform::python_syntax
