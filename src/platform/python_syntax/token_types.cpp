#include "platform/python_syntax/token_types.hpp"

#include <array>

namespace tovra::platform::python_syntax {
namespace {

struct KindInfo {
    std::string_view name;
    std::string_view text;
};

constexpr std::array<KindInfo, static_cast<std::size_t>(TokenKind::error) + 1> kKinds{{
    {"end_marker", ""},
    {"newline", ""},
    {"indent", ""},
    {"dedent", ""},
    {"name", ""},
    {"number", ""},
    {"string", ""},
    {"fstring_start", ""},
    {"fstring_middle", ""},
    {"fstring_end", ""},
    {"tstring_start", ""},
    {"tstring_middle", ""},
    {"tstring_end", ""},
    {"kw_false", "False"},
    {"kw_none", "None"},
    {"kw_true", "True"},
    {"kw_and", "and"},
    {"kw_as", "as"},
    {"kw_assert", "assert"},
    {"kw_async", "async"},
    {"kw_await", "await"},
    {"kw_break", "break"},
    {"kw_class", "class"},
    {"kw_continue", "continue"},
    {"kw_def", "def"},
    {"kw_del", "del"},
    {"kw_elif", "elif"},
    {"kw_else", "else"},
    {"kw_except", "except"},
    {"kw_finally", "finally"},
    {"kw_for", "for"},
    {"kw_from", "from"},
    {"kw_global", "global"},
    {"kw_if", "if"},
    {"kw_import", "import"},
    {"kw_in", "in"},
    {"kw_is", "is"},
    {"kw_lambda", "lambda"},
    {"kw_nonlocal", "nonlocal"},
    {"kw_not", "not"},
    {"kw_or", "or"},
    {"kw_pass", "pass"},
    {"kw_raise", "raise"},
    {"kw_return", "return"},
    {"kw_try", "try"},
    {"kw_while", "while"},
    {"kw_with", "with"},
    {"kw_yield", "yield"},
    {"left_paren", "("},
    {"right_paren", ")"},
    {"left_bracket", "["},
    {"right_bracket", "]"},
    {"left_brace", "{"},
    {"right_brace", "}"},
    {"colon", ":"},
    {"comma", ","},
    {"semicolon", ";"},
    {"plus", "+"},
    {"minus", "-"},
    {"star", "*"},
    {"slash", "/"},
    {"vertical_bar", "|"},
    {"ampersand", "&"},
    {"less", "<"},
    {"greater", ">"},
    {"equal", "="},
    {"dot", "."},
    {"percent", "%"},
    {"equal_equal", "=="},
    {"not_equal", "!="},
    {"less_equal", "<="},
    {"greater_equal", ">="},
    {"tilde", "~"},
    {"circumflex", "^"},
    {"left_shift", "<<"},
    {"right_shift", ">>"},
    {"double_star", "**"},
    {"plus_equal", "+="},
    {"minus_equal", "-="},
    {"star_equal", "*="},
    {"slash_equal", "/="},
    {"percent_equal", "%="},
    {"ampersand_equal", "&="},
    {"vertical_bar_equal", "|="},
    {"circumflex_equal", "^="},
    {"left_shift_equal", "<<="},
    {"right_shift_equal", ">>="},
    {"double_star_equal", "**="},
    {"double_slash", "//"},
    {"double_slash_equal", "//="},
    {"at", "@"},
    {"at_equal", "@="},
    {"right_arrow", "->"},
    {"ellipsis", "..."},
    {"colon_equal", ":="},
    {"exclamation", "!"},
    {"error", ""},
}};

const KindInfo& info(TokenKind kind) noexcept {
    const auto index = static_cast<std::size_t>(kind);
    return kKinds[index < kKinds.size() ? index : kKinds.size() - 1];
}

}  // namespace

std::string_view token_kind_text(TokenKind kind) noexcept {
    return info(kind).text;
}

std::string_view token_kind_name(TokenKind kind) noexcept {
    return info(kind).name;
}

}  // namespace tovra::platform::python_syntax
