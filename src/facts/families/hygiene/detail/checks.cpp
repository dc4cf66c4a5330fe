/*
 * Answers small questions about single pieces of Python syntax: an expression, a number, a name or
 * an `except` handler. Each answer comes from the shape of the node alone, with no state shared
 * between calls. Names are compared as they are spelled, so an alias of `Exception` or `frozenset`
 * is not recognised.
 */
#include "facts/families/hygiene/detail/checks.hpp"

#include <algorithm>
#include <array>

#include "facts/common/literal_expression.hpp"

namespace tovra::facts::families::hygiene::detail {
namespace {

namespace ps = platform::python_syntax;
using common::is_literal;

constexpr std::array<std::string_view, 7> kGenericExceptionNames = {
    "Exception", "ValueError",     "TypeError",          "RuntimeError",
    "KeyError",  "AssertionError", "NotImplementedError"};

// The argument of `frozenset(x)`, or null.
const ps::Expression* frozenset_argument(const ps::Call& call) {
    const auto* callee = call.func->as<ps::Name>();
    // Exactly one positional argument is required: `frozenset()` and `builtins.frozenset(x)` both
    // give null.
    if (callee == nullptr || callee->id != "frozenset" || call.arguments.positional.size() != 1 ||
        !call.arguments.keywords.empty()) {
        return nullptr;
    }
    return call.arguments.positional.front();
}

// The elements of a list, tuple or set display.
ps::NodeList<ps::Expression> display_elements(const ps::Expression& expression) {
    if (const auto* list = expression.as<ps::List>()) {
        return list->elements;
    }
    if (const auto* tuple = expression.as<ps::Tuple>()) {
        return tuple->elements;
    }
    if (const auto* set = expression.as<ps::Set>()) {
        return set->elements;
    }
    // Anything that is not a display looks the same as an empty one, and callers rely on that to
    // skip both.
    return {};
}

// `None`, `False`, `{}` or `()`.
bool is_empty_value(const ps::Expression& value) {
    if (value.is<ps::NoneLiteral>()) {
        return true;
    }
    if (const auto* boolean = value.as<ps::BooleanLiteral>()) {
        return !boolean->value;
    }
    if (const auto* dict = value.as<ps::Dict>()) {
        return dict->items.empty();
    }
    if (const auto* tuple = value.as<ps::Tuple>()) {
        return tuple->elements.empty();
    }
    // Other empty-looking values, such as `[]`, `0` and `""`, do not count.
    return false;
}

}  // namespace

std::optional<std::string_view> leftmost_base_name(const ps::Expression& expression) {
    // Each step moves to a child, so the loop ends. `a.b(c).d` leads to `a`; `a[0].b` stops at the
    // subscript and gives no name.
    const ps::Expression* current = &expression;
    for (;;) {
        if (const auto* call = current->as<ps::Call>()) {
            current = call->func;
        } else if (const auto* attribute = current->as<ps::Attribute>()) {
            current = attribute->value;
        } else if (const auto* name = current->as<ps::Name>()) {
            return name->id;
        } else {
            return std::nullopt;
        }
    }
}

bool is_generic_exception_name(std::string_view name) {
    return std::ranges::find(kGenericExceptionNames, name) != kGenericExceptionNames.end();
}

// Depth first with a work list, so that the literals come in element order. Most operands are
// neither literals nor displays: they cost no work list.
void decision_literal_nodes(const ps::Expression& expression,
                            std::vector<const ps::Expression*>& literals) {
    // A unary operation is taken whole, so `-1` yields the operation's node and its operand is not
    // looked at.
    if (expression.is<ps::UnaryOp>() || is_literal(expression)) {
        literals.push_back(&expression);
        return;
    }
    const auto* call = expression.as<ps::Call>();
    if ((call == nullptr || frozenset_argument(*call) == nullptr) &&
        display_elements(expression).empty()) {
        return;
    }
    std::vector<const ps::Expression*> pending{&expression};
    while (!pending.empty()) {
        const ps::Expression& next = *pending.back();
        pending.pop_back();
        if (next.is<ps::UnaryOp>() || is_literal(next)) {
            literals.push_back(&next);
        } else if (const auto* call = next.as<ps::Call>()) {
            // A call other than `frozenset(x)` is dropped along with its arguments.
            if (const ps::Expression* argument = frozenset_argument(*call)) {
                pending.push_back(argument);
            }
        } else {
            const auto elements = display_elements(next);
            // Pushed in reverse because the list is popped from the back: `(1, [2, 3], 4)` yields
            // 1, 2, 3, 4.
            pending.insert(pending.end(), elements.rbegin(), elements.rend());
        }
    }
}

bool is_allowed_number(const ps::NumberLiteral& number) {
    switch (number.number_kind) {
        case ps::NumberLiteralKind::integer:
            // A literal carries no sign, so this allows 0 and 1; an integer that does not fit is
            // refused whatever `integer` holds.
            return number.fits && number.integer <= 1;
        case ps::NumberLiteralKind::floating:
            return number.real == 0.0 || number.real == 1.0;
        case ps::NumberLiteralKind::imaginary:
            // Only zero, as in `0j`, is allowed; `1j` is not.
            return number.real == 0.0;
    }
    return false;
}

bool is_swallowing_handler(const ps::ExceptHandler& handler) {
    // A bare `except:` and a tuple of types both leave this null, and so are not reported.
    const auto* type = handler.type != nullptr ? handler.type->as<ps::Name>() : nullptr;
    if (!handler.name.empty() || type == nullptr || type->id != "Exception" ||
        handler.body.size() != 1) {
        return false;
    }
    const ps::Statement& only = *handler.body.front();
    if (only.is<ps::Continue>()) {
        return true;
    }
    const auto* result = only.as<ps::Return>();
    // `return None` counts, but a bare `return` has no value and does not.
    return result != nullptr && result->value != nullptr && is_empty_value(*result->value);
}

}  // namespace tovra::facts::families::hygiene::detail
