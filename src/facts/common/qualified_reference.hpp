#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/python_syntax/arena.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::common {

// How an expression that is referred to (a callee, an assigned value, a compared operand) is
// written. The texts are views: identifiers (and a list of one part) into the parse, joined names
// and longer lists of parts into the ReferenceTexts of the rows that hold the reference. Both live
// as long as the rows.
struct QualifiedReferenceRow {
    std::string_view kind;  // "name", "attribute", "subscript" or "other"
    // The lenient dotted form: `a.b.c`; a chain that does not start from a name keeps the pieces
    // above what it starts from (`f().a` gives "a", `x[0].a.b` gives "a.b"); none for anything
    // but a name or an attribute.
    std::optional<std::string_view> dotted_name;
    // The rightmost identifier, read through subscripts (`handlers[0]` gives "handlers").
    std::optional<std::string_view> terminal_name;
    // An attribute only: the terminal name of the object whose attribute is taken (`self.x.y`
    // gives "x", `f().y` none).
    std::optional<std::string_view> receiver_name;
    // The strict dotted pieces: subscripts read through, empty when not rooted in a name.
    std::span<const std::string_view> parts;

    friend bool operator==(const QualifiedReferenceRow& left,
                           const QualifiedReferenceRow& right) noexcept {
        return left.kind == right.kind && left.dotted_name == right.dotted_name &&
               left.terminal_name == right.terminal_name &&
               left.receiver_name == right.receiver_name &&
               std::ranges::equal(left.parts, right.parts);
    }
};

// Where the texts of references that the parse does not hold are kept: dotted names of more
// than one piece and the lists of parts. One per set of rows, moved with them.
using ReferenceTexts = platform::python_syntax::Arena;

// The description of any expression, its new texts kept in `texts`. Chains of any length are
// read in loops. A dotted name whose pieces stand in `source` (the text the parse read) with
// nothing but a dot between each two is a view of it there; any other is written out.
QualifiedReferenceRow qualified_reference(const platform::python_syntax::Expression& expression,
                                          ReferenceTexts& texts, std::string_view source = {});

// The same written into `row`, every field replaced: for rows made in place in a list.
void describe_reference(const platform::python_syntax::Expression& expression,
                        ReferenceTexts& texts, std::string_view source, QualifiedReferenceRow& row);

// Whether `piece` lies in `source`, followed there by a dot and `right` when `right` is given (not
// null): the pieces of a dotted chain written without spaces, comments or line breaks.
inline bool stands_before(std::string_view source, std::string_view piece,
                          std::string_view right) noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(piece.data());
    const auto begin = reinterpret_cast<std::uintptr_t>(source.data());
    if (at < begin || piece.size() > source.size() || at - begin > source.size() - piece.size()) {
        return false;
    }
    return right.data() == nullptr ||
           (piece.data() + piece.size() + 1 == right.data() && piece.data()[piece.size()] == '.');
}

}  // namespace tovra::facts::common
