#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::common {

// How an expression that is referred to (a callee, an assigned value, a compared operand) is
// written.
struct QualifiedReferenceRow {
    std::string kind;  // "name", "attribute", "subscript" or "other"
    // The lenient dotted form: `a.b.c`; a chain that does not start from a name keeps the pieces
    // above what it starts from (`f().a` gives "a", `x[0].a.b` gives "a.b"); none for anything
    // but a name or an attribute.
    std::optional<std::string> dotted_name;
    // The rightmost identifier, read through subscripts (`handlers[0]` gives "handlers").
    std::optional<std::string> terminal_name;
    // An attribute only: the terminal name of the object whose attribute is taken (`self.x.y`
    // gives "x", `f().y` none).
    std::optional<std::string> receiver_name;
    // The strict dotted pieces: subscripts read through, empty when not rooted in a name.
    std::vector<std::string> parts;

    friend bool operator==(const QualifiedReferenceRow&, const QualifiedReferenceRow&) = default;
};

// The description of any expression. Chains of any length are read in loops.
QualifiedReferenceRow qualified_reference(const platform::python_syntax::Expression& expression);

// The lenient dotted form of `expression` (QualifiedReferenceRow::dotted_name).
std::optional<std::string> lenient_reference_name(
    const platform::python_syntax::Expression& expression);

// The rightmost identifier of `expression`, read through subscripts
// (QualifiedReferenceRow::terminal_name).
std::optional<std::string> reference_base_name(
    const platform::python_syntax::Expression& expression);

}  // namespace tovra::facts::common
