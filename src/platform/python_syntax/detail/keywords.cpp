/*
 * Looks a name up among the keywords of its own length, in groups built at compile time from the
 * token kind table; a name that matches none of them gets TokenKind::name.
 */
#include "platform/python_syntax/detail/keywords.hpp"

#include <array>

#include "platform/python_syntax/detail/token_kind_table.hpp"

namespace tovra::platform::python_syntax::detail {
namespace {

// The keywords grouped by length, so that a name is compared with a few candidates only.
struct KeywordsOfLength {
    std::array<TokenKind, 8> kinds{};
    std::size_t count = 0;
};

constexpr std::size_t kLongestKeyword = 8;

constexpr std::array<KeywordsOfLength, kLongestKeyword + 1> group_by_length() {
    std::array<KeywordsOfLength, kLongestKeyword + 1> groups{};
    // Relies on kKinds being indexed by TokenKind and on the keywords lying in one run from
    // kw_false to kw_yield. A ninth keyword of one length would overrun `kinds`, which in a
    // constant expression fails the build.
    for (auto i = static_cast<std::size_t>(TokenKind::kw_false);
         i <= static_cast<std::size_t>(TokenKind::kw_yield); ++i) {
        auto& group = groups[kKinds[i].text.size()];
        group.kinds[group.count++] = static_cast<TokenKind>(i);
    }
    return groups;
}

constexpr auto kGroups = group_by_length();

}  // namespace

TokenKind keyword_kind(std::string_view name) noexcept {
    if (name.empty() || name.size() > kLongestKeyword) {
        return TokenKind::name;
    }
    const KeywordsOfLength& group = kGroups[name.size()];
    for (std::size_t i = 0; i < group.count; ++i) {
        const std::string_view text = kKinds[static_cast<std::size_t>(group.kinds[i])].text;
        if (text[0] == name[0] && text == name) {
            return group.kinds[i];
        }
    }
    return TokenKind::name;
}

}  // namespace tovra::platform::python_syntax::detail
