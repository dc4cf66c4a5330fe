/*
 * Reads names out of syntax nodes: dotted expressions, list and tuple displays, and parameter
 * lists. The functions returning views or node lists refer to the tree and are valid only as long
 * as it is, while those returning std::string make copies that outlive it.
 */
#include "facts/bindings/expression_parts.hpp"

#include <algorithm>

namespace tovra::facts::bindings {

std::optional<std::vector<std::string_view>> expression_part_views(
    const python_syntax::Expression& expression) {
    std::vector<std::string_view> parts;
    const python_syntax::Expression* at = &expression;
    // The tree nests a dotted name with its last part outermost, so `a.b.c` yields "c", then "b",
    // and the name "a" after the loop. The reversal below restores source order.
    while (const auto* attribute = at->as<python_syntax::Attribute>()) {
        parts.push_back(attribute->attr);
        at = attribute->value;
    }
    const auto* name = at->as<python_syntax::Name>();
    // Parts gathered so far are dropped when the chain does not end in a plain name. A result that
    // is present therefore holds at least one part.
    if (name == nullptr) {
        return std::nullopt;
    }
    parts.push_back(name->id);
    std::reverse(parts.begin(), parts.end());
    return parts;
}

std::optional<std::vector<std::string>> expression_parts(
    const python_syntax::Expression& expression) {
    auto views = expression_part_views(expression);
    if (!views) {
        return std::nullopt;
    }
    return std::vector<std::string>(views->begin(), views->end());
}

// An empty display such as `[]` gives a present but empty list, so callers can tell it from an
// expression that is no display.
std::optional<python_syntax::NodeList<python_syntax::Expression>> display_elements(
    const python_syntax::Expression& expression) noexcept {
    if (const auto* list = expression.as<python_syntax::List>()) {
        return list->elements;
    }
    if (const auto* tuple = expression.as<python_syntax::Tuple>()) {
        return tuple->elements;
    }
    return std::nullopt;
}

std::vector<std::string_view> all_parameter_names(const python_syntax::Parameters& parameters) {
    std::vector<std::string_view> names;
    for (const auto group : {parameters.posonly, parameters.args, parameters.kwonly}) {
        for (const python_syntax::Parameter* parameter : group) {
            names.push_back(parameter->name);
        }
    }
    for (const python_syntax::Parameter* star : {parameters.vararg, parameters.kwarg}) {
        // Either pointer is null when the definition has no such parameter.
        if (star != nullptr) {
            names.push_back(star->name);
        }
    }
    return names;
}

std::vector<std::string> plain_argument_names(const python_syntax::Parameters& parameters) {
    std::vector<std::string> names;
    names.reserve(parameters.args.size());
    for (const python_syntax::Parameter* parameter : parameters.args) {
        names.emplace_back(parameter->name);
    }
    return names;
}

}  // namespace tovra::facts::bindings
