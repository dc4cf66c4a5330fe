#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/python_syntax/token_types.hpp"

// Which Python version each construct of the grammar needs. The parser reads the grammar of the
// newest Python it knows whatever version the code is meant for; for a target version it also
// reports, as unsupported-syntax errors, the constructs that the target does not accept yet.
namespace tovra::platform::python_syntax {

// A Python version (major, minor). Any pair is a valid target: versions before 3.0 accept none
// of the constructs below, versions from kNewestKnownVersion on accept all of them.
struct PythonVersion {
    std::uint8_t major = 3;
    std::uint8_t minor = 0;

    friend auto operator<=>(const PythonVersion&, const PythonVersion&) = default;
};

// The newest version whose grammar the parser knows.
inline constexpr PythonVersion kNewestKnownVersion{3, 14};

// The constructs that appeared after Python 3.7, each reported at one position:
enum class VersionedSyntax : std::uint8_t {
    assignment_expression,         // 3.8, the target name of `name := value`
    positional_only_parameters,    // 3.8, the `/` of a `def` or `lambda`
    fstring_self_documenting,      // 3.8, the `=` of `f"{x=}"`
    starred_return_value,          // 3.8, the `*` of `return 1, *a` or `yield 1, *a`
    relaxed_decorator,             // 3.9, the `@` of a decorator that is not `a.b.c(...)`
    parenthesized_with_items,      // 3.9, the `(` of `with (a as b, c):`
    starred_for_iterable,          // 3.9, the `*` of `for x in *a, *b:`
    assignment_in_set,             // 3.9, the target name of `{x := 1}`
    match_statement,               // 3.10, the `match` keyword
    assignment_in_subscript,       // 3.10, the target name of `x[y := 1]`
    except_star,                   // 3.11, the `except` keyword of `except* E:`
    starred_subscript,             // 3.11, the `*` of `x[*a]`
    starred_annotation,            // 3.11, the `*` of `*args: *Ts`
    type_parameter_list,           // 3.12, the `[` of `def f[T]()` or `class C[T]`
    type_alias_statement,          // 3.12, the `type` keyword of `type X = int`
    fstring_quote_reused,          // 3.12, the reused quote (see LegacyFStringRule)
    fstring_line_break,            // 3.12, the line break
    fstring_backslash,             // 3.12, the backslash
    fstring_comment,               // 3.12, the `#`
    fstring_nested_too_deeply,     // 3.12, the `{` of the innermost field
    type_parameter_default,        // 3.13, the `=` of `[T = int]`
    template_string,               // 3.14, the t-string's prefix
    unparenthesized_except_types,  // 3.14, the first type of `except A, B:`
};

// How many kinds there are (the last one above plus one).
inline constexpr std::size_t kVersionedSyntaxKinds =
    static_cast<std::size_t>(VersionedSyntax::unparenthesized_except_types) + 1;

// The first version that accepts the construct.
PythonVersion first_version(VersionedSyntax syntax) noexcept;

// Whether `target` accepts the construct.
inline bool accepts(PythonVersion target, VersionedSyntax syntax) noexcept {
    return target >= first_version(syntax);
}

// What the construct is called in messages, in the plural ("match statements").
std::string_view syntax_name(VersionedSyntax syntax) noexcept;

// The message of an unsupported-syntax error, for example "match statements require Python 3.10
// or newer (the target is Python 3.9)".
std::string unsupported_message(VersionedSyntax syntax, PythonVersion target);

// The construct behind an f-string break that Pythons before 3.12 refuse.
VersionedSyntax legacy_fstring_syntax(LegacyFStringRule rule) noexcept;

}  // namespace tovra::platform::python_syntax
