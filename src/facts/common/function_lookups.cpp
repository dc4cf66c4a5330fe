/*
 * Answers small questions about parsed functions, callees, assignments and parameters by reading
 * the tree without changing it. The parameter lookups build on each other: the filtered set is
 * drawn from the full list, which for_each_parameter fills. Apart from the dotted names, which are
 * built as new strings, names come back as views.
 */
#include "facts/common/function_lookups.hpp"

#include <algorithm>

#include "facts/naming/statements.hpp"

namespace tovra::facts::common {

namespace {

const python_syntax::FunctionDef* function_of(const syntax::ShapeNode& node) noexcept {
    return node.kind() == syntax::ShapeKind::statement
               ? node.statement().as<python_syntax::FunctionDef>()
               : nullptr;
}

}  // namespace

std::vector<std::size_t> function_positions(std::span<const syntax::ShapeNode> nodes) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (function_of(nodes[i]) != nullptr) {
            positions.push_back(i);
        }
    }
    // The iterator form: clang 14 cannot compile the range form with this standard library.
    std::stable_partition(positions.begin(), positions.end(),
                          [&](std::size_t i) { return !function_of(nodes[i])->is_async; });
    // Both groups keep their list order: an `async def` at 2 with plain ones at 5 and 9 gives 5,
    // 9, 2.
    return positions;
}

// Attribute chains can be thousands of links long: walked down in a loop, then written from the
// name up.
bool dotted_call_name(const python_syntax::Expression& expression, std::string& out) {
    const python_syntax::Expression* current = &expression;
    std::size_t length = 0;
    while (const auto* attribute = current->as<python_syntax::Attribute>()) {
        // One byte more than the attribute, for the dot before it.
        length += 1 + attribute->attr.size();
        current = attribute->value;
    }
    const auto* name = current->as<python_syntax::Name>();
    if (name == nullptr) {
        return false;
    }
    length += name->id.size();
    // Filling with dots puts the separators in place, so only the names are written over them. For
    // `os.path.join` the length is 12: `join` goes in at 8, `path` at 3 and `os` at 0.
    out.assign(length, '.');
    std::size_t end = length;
    for (current = &expression; const auto* attribute = current->as<python_syntax::Attribute>();
         current = attribute->value) {
        end -= attribute->attr.size();
        out.replace(end, attribute->attr.size(), attribute->attr);
        // Steps over the dot, which stays as filled.
        --end;
    }
    out.replace(0, name->id.size(), name->id);
    return true;
}

std::optional<std::string> dotted_call_name(const python_syntax::Expression& expression) {
    std::string dotted;
    if (!dotted_call_name(expression, dotted)) {
        return std::nullopt;
    }
    return dotted;
}

std::vector<std::string_view> assigned_target_names(const syntax::ShapeNode& node) {
    if (node.kind() != syntax::ShapeKind::statement) {
        return {};
    }
    return naming::assignment_target_names(node.statement());
}

std::set<std::string_view> nonreceiver_parameter_names(const python_syntax::FunctionDef& function) {
    std::set<std::string_view> names;
    for (const std::string_view name : argument_names(*function.parameters)) {
        // The test is on the name alone, so a `self` or `cls` in any position is dropped, not just
        // a leading one.
        if (!is_receiver_name(name)) {
            names.insert(name);
        }
    }
    return names;
}

std::vector<std::string_view> argument_names(const python_syntax::Parameters& parameters) {
    std::vector<std::string_view> names;
    for_each_parameter(parameters, [&names](const python_syntax::Parameter& parameter) {
        names.push_back(parameter.name);
    });
    return names;
}

}  // namespace tovra::facts::common
