#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "facts/syntax/types.hpp"

// Lookups over function definitions, their parameters and the names their bodies call and assign,
// shared by the function-size family, the project family and the mutation families.
namespace tovra::facts::common {

namespace python_syntax = platform::python_syntax;

// The positions in `nodes` (a breadth-first node list) of the plain `def` statements, in list
// order, followed by those of the `async def` statements, in list order.
std::vector<std::size_t> function_positions(std::span<const syntax::ShapeNode> nodes);

// The dotted name of a callee: a name, or attributes over a name (`os.path.join`); none for
// anything else (`f().x`, `x[0].y`, `"s".join`).
std::optional<std::string> dotted_call_name(const python_syntax::Expression& expression);

// The same written into `out` (replacing what it held), for callers that look many names up;
// false, and `out` unspecified, when there is none.
bool dotted_call_name(const python_syntax::Expression& expression, std::string& out);

// The bare names a node assigns: the `Name` targets of an assignment in target order (`a = b = 1`
// gives a and b; `a, b = 1, 2` gives none) and the `Name` target of an annotated assignment, with
// or without a value. Nothing for any other node. The texts borrow the tree.
std::vector<std::string_view> assigned_target_names(const syntax::ShapeNode& node);

// The names of every parameter of a definition (positional-only, regular, `*`, keyword-only and
// `**`), "self" and "cls" left out. The texts borrow the tree.
std::set<std::string_view> nonreceiver_parameter_names(const python_syntax::FunctionDef& function);

// Calls visit(parameter) for every parameter of a definition or lambda in the order written:
// positional-only, regular, `*`, keyword-only, `**`.
template <class Visit>
void for_each_parameter(const python_syntax::Parameters& parameters, Visit&& visit) {
    for (const python_syntax::Parameter* parameter : parameters.posonly) {
        visit(*parameter);
    }
    for (const python_syntax::Parameter* parameter : parameters.args) {
        visit(*parameter);
    }
    if (parameters.vararg != nullptr) {
        visit(*parameters.vararg);
    }
    for (const python_syntax::Parameter* parameter : parameters.kwonly) {
        visit(*parameter);
    }
    if (parameters.kwarg != nullptr) {
        visit(*parameters.kwarg);
    }
}

// The names of every parameter of a definition or lambda, "self" and "cls" included, in the
// order written: positional-only, regular, `*`, keyword-only, `**`. The texts borrow the tree.
std::vector<std::string_view> argument_names(const python_syntax::Parameters& parameters);

// Whether a function name is a dunder name: at least two bytes long, starting and ending with "__"
// (so "__" itself too).
inline bool is_dunder_name(std::string_view name) noexcept {
    return name.size() >= 2 && name.starts_with("__") && name.ends_with("__");
}

// Whether a parameter name is one of the receivers "self" and "cls".
inline bool is_receiver_name(std::string_view name) noexcept {
    return name == "self" || name == "cls";
}

// The first positional parameter (positional-only, else regular) when it is `self` or `cls`.
inline const python_syntax::Parameter* receiver_parameter(
    const python_syntax::Parameters& parameters) noexcept {
    const python_syntax::Parameter* first = !parameters.posonly.empty() ? parameters.posonly.front()
                                            : !parameters.args.empty()  ? parameters.args.front()
                                                                        : nullptr;
    return first != nullptr && is_receiver_name(first->name) ? first : nullptr;
}

}  // namespace tovra::facts::common
