/*
 * Turns expressions that name something into text by walking syntax tree nodes in loops. A
 * decorator gives an owned string joined from several nodes, a class base a view of one node's
 * text.
 */
#include "facts/naming/names.hpp"

#include <vector>

namespace tovra::facts::naming {
namespace {

// Strips nested calls, so `f()()` ends at `f`; the expression must not be null.
const python_syntax::Expression* called(const python_syntax::Expression* expression) {
    while (const auto* call = expression->as<python_syntax::Call>()) {
        expression = call->func;
    }
    return expression;
}

}  // namespace

// The chain is read from the outside in, without recursion: attribute chains may be thousands
// of links long.
std::string decorator_name(const python_syntax::Expression& expression) {
    std::vector<std::string_view> attributes;  // outermost first
    const python_syntax::Expression* inner = called(&expression);
    while (const auto* attribute = inner->as<python_syntax::Attribute>()) {
        attributes.push_back(attribute->attr);
        inner = called(attribute->value);
    }
    std::string name;
    if (const auto* base = inner->as<python_syntax::Name>()) {
        name = base->id;
    }
    // For `a.b.c` the name is "a" and the attributes are c, b, so walking them backwards restores
    // source order.
    for (auto piece = attributes.rbegin(); piece != attributes.rend(); ++piece) {
        // A dropped base leaves the name empty, and the first piece then takes no leading dot.
        if (!name.empty()) {
            name += '.';
        }
        name += *piece;
    }
    return name;
}

std::optional<std::string_view> subscript_base_name(const python_syntax::Expression& expression) {
    const python_syntax::Expression* inner = &expression;
    while (const auto* subscript = inner->as<python_syntax::Subscript>()) {
        inner = subscript->value;
    }
    // What stands left of the dot is not looked at, so `f().Base` gives "Base".
    if (const auto* attribute = inner->as<python_syntax::Attribute>()) {
        return attribute->attr;
    }
    if (const auto* name = inner->as<python_syntax::Name>()) {
        return name->id;
    }
    return std::nullopt;
}

}  // namespace tovra::facts::naming
