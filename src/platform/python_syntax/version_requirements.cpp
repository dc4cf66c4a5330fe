/*
 * Keeps the first accepting Python version and the message wording of each construct together in
 * one switch, so that a version check and the error text built after it cannot disagree. The
 * version, the name and the full message are all read from that table. A second switch turns a
 * broken f-string rule into a construct, whose result can then go through the same lookups.
 * Nothing here holds state.
 */
#include "platform/python_syntax/version_requirements.hpp"

namespace tovra::platform::python_syntax {
namespace {

// The name views a string literal, which lives as long as the program, so syntax_name() can return
// it after the row itself is gone.
struct SyntaxRow {
    PythonVersion first;
    std::string_view name;
};

// The switch has no default, which lets compilers that check enum switches point out an enumerator
// added without a row. Names have to be plural, because the message continues with "require".
SyntaxRow row(VersionedSyntax syntax) noexcept {
    switch (syntax) {
        case VersionedSyntax::assignment_expression:
            return {{3, 8}, "assignment expressions (':=')"};
        case VersionedSyntax::positional_only_parameters:
            return {{3, 8}, "positional-only parameters ('/')"};
        case VersionedSyntax::fstring_self_documenting:
            return {{3, 8}, "self-documenting f-string fields ('=')"};
        case VersionedSyntax::starred_return_value:
            return {{3, 8}, "starred expressions in unparenthesized 'return' and 'yield' values"};
        case VersionedSyntax::relaxed_decorator:
            return {{3, 9}, "decorators other than a dotted name with an optional call"};
        case VersionedSyntax::parenthesized_with_items:
            return {{3, 9}, "parenthesized context managers with 'as'"};
        case VersionedSyntax::starred_for_iterable:
            return {{3, 9}, "starred expressions in an unparenthesized 'for' iterable"};
        case VersionedSyntax::assignment_in_set:
            return {{3, 9}, "unparenthesized assignment expressions in sets"};
        case VersionedSyntax::match_statement:
            return {{3, 10}, "match statements"};
        case VersionedSyntax::assignment_in_subscript:
            return {{3, 10}, "unparenthesized assignment expressions in subscripts"};
        case VersionedSyntax::except_star:
            return {{3, 11}, "'except*' clauses"};
        case VersionedSyntax::starred_subscript:
            return {{3, 11}, "starred expressions in subscripts"};
        case VersionedSyntax::starred_annotation:
            return {{3, 11}, "starred annotations of '*args'"};
        case VersionedSyntax::type_parameter_list:
            return {{3, 12}, "type parameter lists"};
        case VersionedSyntax::type_alias_statement:
            return {{3, 12}, "'type' statements"};
        case VersionedSyntax::fstring_quote_reused:
            return {{3, 12}, "f-string fields that reuse the f-string's quote"};
        case VersionedSyntax::fstring_line_break:
            return {{3, 12}, "line breaks in fields of single-quoted f-strings"};
        case VersionedSyntax::fstring_backslash:
            return {{3, 12}, "backslashes in f-string expressions"};
        case VersionedSyntax::fstring_comment:
            return {{3, 12}, "comments in f-string expressions"};
        case VersionedSyntax::fstring_nested_too_deeply:
            return {{3, 12}, "f-string format specs nested more than two levels deep"};
        case VersionedSyntax::type_parameter_default:
            return {{3, 13}, "type parameter defaults"};
        case VersionedSyntax::template_string:
            return {{3, 14}, "template strings"};
        case VersionedSyntax::unparenthesized_except_types:
            return {{3, 14}, "multiple exception types without parentheses"};
    }
    // Reached only by a value that matches no enumerator; any target older than
    // kNewestKnownVersion then counts as too old for it.
    return {kNewestKnownVersion, "this syntax"};
}

// std::to_string widens the 8-bit parts to int: minor 10 becomes the text "10", whereas appending
// it directly would add the single character with code 10.
void append_version(std::string& out, PythonVersion version) {
    out += std::to_string(version.major);
    out += '.';
    out += std::to_string(version.minor);
}

}  // namespace

// The result compares by major, then by minor, as numbers: 3.9 is older than 3.10.
PythonVersion first_version(VersionedSyntax syntax) noexcept {
    return row(syntax).first;
}

std::string_view syntax_name(VersionedSyntax syntax) noexcept {
    return row(syntax).name;
}

// Doesn't compare the versions, so call it only once accepts() has returned false; a newer target
// would still get the message.
std::string unsupported_message(VersionedSyntax syntax, PythonVersion target) {
    const SyntaxRow entry = row(syntax);
    std::string message(entry.name);
    message += " require Python ";
    append_version(message, entry.first);
    message += " or newer (the target is Python ";
    append_version(message, target);
    message += ')';
    return message;
}

// The five rules lead to constructs that all start at 3.12, so the choice affects the wording of
// an error and not whether a target is accepted.
VersionedSyntax legacy_fstring_syntax(LegacyFStringRule rule) noexcept {
    switch (rule) {
        case LegacyFStringRule::quote_reused:
            return VersionedSyntax::fstring_quote_reused;
        case LegacyFStringRule::line_break_in_single_quoted:
            return VersionedSyntax::fstring_line_break;
        case LegacyFStringRule::backslash_in_expression:
            return VersionedSyntax::fstring_backslash;
        case LegacyFStringRule::comment_in_expression:
            return VersionedSyntax::fstring_comment;
        case LegacyFStringRule::nested_too_deeply:
            return VersionedSyntax::fstring_nested_too_deeply;
    }
    return VersionedSyntax::fstring_quote_reused;
}

}  // namespace tovra::platform::python_syntax
