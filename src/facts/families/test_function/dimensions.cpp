/*
 * Builds a row for each decorator that calls `pytest.mark.parametrize`, with its parameter names
 * and the positions of its rule cases. dimension_call picks the decorators, for has_dimension_call
 * and dimension_rows alike, so the two agree. dimension_row then finds the display that holds the
 * values, either the argument itself or the constant it names, and check_display accepts its
 * elements all together or not at all. Values that cannot be settled this way are marked
 * unverified rather than left out.
 */
#include "facts/families/test_function/dimensions.hpp"

#include <algorithm>
#include <array>

#include "facts/bindings/expression_parts.hpp"
#include "facts/syntax/start_of.hpp"
#include "platform/text/unicode.hpp"

namespace tovra::facts::families::test_function {
namespace {

namespace python_syntax = platform::python_syntax;

LinePosition start(const python_syntax::Expression& expression, const positions::LineIndex& lines,
                   std::string_view source) {
    return syntax::start_of(syntax::ShapeNode(expression), lines, source);
}

// A call of `pytest.mark.parametrize` written exactly so.
const python_syntax::Call* dimension_call(const python_syntax::Decorator& decorator) {
    // A decorator without parentheses is no call and is passed over.
    const auto* call = decorator.expression->as<python_syntax::Call>();
    if (call == nullptr) {
        return nullptr;
    }
    static constexpr std::array<std::string_view, 3> kParts{"pytest", "mark", "parametrize"};
    const auto parts = bindings::expression_part_views(*call->func);
    // The whole chain must match, so `mark.parametrize` with a shorter path gives null.
    return parts && std::ranges::equal(*parts, kParts) ? call : nullptr;
}

// The display elements as rule-case positions, or none when one element is not a rule-case call.
void check_display(python_syntax::NodeList<python_syntax::Expression> elements,
                   const bindings::BindingIndex& index, const positions::LineIndex& lines,
                   std::string_view source, DimensionRow& row) {
    static const bindings::LocalNames kNoLocals;
    for (const python_syntax::Expression* element : elements) {
        // One element that is no rule-case call spoils the display: if the second of three fails,
        // the position of the first is dropped and the third is not looked at. An empty display
        // passes, with no positions and no mark.
        if (!index.is_rule_case_call(*element, kNoLocals)) {
            row.values_unverified = true;
            row.rule_case_positions.clear();
            return;
        }
        row.rule_case_positions.push_back(start(*element, lines, source));
    }
}

// The one top-level display assigned to `name` on a line before `line`, or null.
const python_syntax::Expression* constant_display(std::string_view name, std::uint32_t line,
                                                  const bindings::BindingIndex& index,
                                                  const positions::LineIndex& lines,
                                                  std::string_view source) {
    if (index.is_from_imported(name)) {
        return nullptr;
    }
    const auto displays = index.sequence_assignments(name);
    if (displays.size() != 1 || start(*displays.front(), lines, source).line >= line) {
        return nullptr;
    }
    return displays.front();
}

DimensionRow dimension_row(const python_syntax::Call& call, const bindings::BindingIndex& index,
                           const positions::LineIndex& lines, std::string_view source) {
    DimensionRow row;
    const LinePosition at = start(call, lines, source);
    row.line = at.line;
    row.column = at.column;
    const auto positional = call.arguments.positional;
    if (!positional.empty()) {
        // Names given in another form, such as a list or tuple, are not read.
        if (const auto* names = positional[0]->as<python_syntax::StringLiteral>()) {
            row.parameter_names = split_parameter_names(names->value);
        }
    }
    if (positional.size() < 2) {
        return row;
    }
    const python_syntax::Expression& values = *positional[1];
    // The position of the argument as written. When it is a name, this is where the name stands,
    // while the rule-case positions lie in the display it leads to.
    row.values_position = start(values, lines, source);
    const python_syntax::Expression* display =
        bindings::display_elements(values) ? &values : nullptr;
    if (const auto* name = values.as<python_syntax::Name>()) {
        display = constant_display(name->id, at.line, index, lines, source);
    }
    if (display == nullptr) {
        row.values_unverified = true;
        return row;
    }
    // The dereference relies on display being a display: the argument was tested above, and a
    // constant comes from the index's sequence assignments.
    check_display(*bindings::display_elements(*display), index, lines, source, row);
    return row;
}

}  // namespace

// Cuts off one piece per turn; at the last one find gives npos, and substr then takes all that is
// left. "a, b,," yields "a", "b" and two empty pieces that are dropped. The names are copies, so
// they may outlive `text`.
std::vector<std::string> split_parameter_names(std::string_view text) {
    std::vector<std::string> names;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = platform::text::trim(text.substr(0, comma));
        if (!piece.empty()) {
            names.emplace_back(piece);
        }
        if (comma == std::string_view::npos) {
            return names;
        }
        text.remove_prefix(comma + 1);
    }
}

bool has_dimension_call(const python_syntax::FunctionDef& function) {
    return std::ranges::any_of(function.decorators, [](const python_syntax::Decorator* decorator) {
        return dimension_call(*decorator) != nullptr;
    });
}

std::vector<DimensionRow> dimension_rows(const python_syntax::FunctionDef& function,
                                         const bindings::BindingIndex& index,
                                         const positions::LineIndex& lines,
                                         std::string_view source) {
    std::vector<DimensionRow> rows;
    // Stacked decorators are not merged: each matching one gets its own row.
    for (const python_syntax::Decorator* decorator : function.decorators) {
        if (const python_syntax::Call* call = dimension_call(*decorator)) {
            rows.push_back(dimension_row(*call, index, lines, source));
        }
    }
    return rows;
}

}  // namespace tovra::facts::families::test_function
