#pragma once

#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::common {

// Whether an expression is a literal constant as written: a string, bytes, number, boolean,
// None or `...`. A negative number is a unary minus over a literal, so no literal; nor are
// f-strings, t-strings, names and displays.
inline bool is_literal(const platform::python_syntax::Expression& expression) noexcept {
    using platform::python_syntax::ExpressionKind;
    switch (expression.kind) {
        case ExpressionKind::StringLiteral:
        case ExpressionKind::BytesLiteral:
        case ExpressionKind::NumberLiteral:
        case ExpressionKind::BooleanLiteral:
        case ExpressionKind::NoneLiteral:
        case ExpressionKind::EllipsisLiteral:
            return true;
        default:
            return false;
    }
}

}  // namespace tovra::facts::common
