/*
 * Describes one parametrize call as a row, reading only the syntax of its arguments. The `ids`
 * keyword is read first, then the argument names from the first positional argument and the values
 * from the second. case_expressions picks the expressions that stand for cases, and each becomes a
 * row through parametrize_case_row. Names are not followed, so values given as a bare name yield
 * no case rows.
 */
#include "facts/families/test_function/detail/parametrize.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "facts/bindings/expression_parts.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::test_function::detail {
namespace {

// The case expressions of a values argument: the elements of a list or tuple display, the
// element of a list or set comprehension or generator, the key of a dict comprehension (none
// for its `**` form), nothing for anything else.
std::vector<const python_syntax::Expression*> case_expressions(
    const python_syntax::Expression& values) {
    if (const auto elements = bindings::display_elements(values)) {
        return {elements->begin(), elements->end()};
    }
    // A comprehension counts as its one element expression, however many cases it makes when run:
    // `[Case(n) for n in range(3)]` gives one expression.
    if (const auto* list = values.as<python_syntax::ListComp>()) {
        return {list->element};
    }
    if (const auto* set = values.as<python_syntax::SetComp>()) {
        return {set->element};
    }
    if (const auto* generator = values.as<python_syntax::GeneratorExp>()) {
        return {generator->element};
    }
    if (const auto* dict = values.as<python_syntax::DictComp>(); dict && dict->key != nullptr) {
        return {dict->key};
    }
    return {};
}

// A dict comprehension in its `**` form counts here as well, though case_expressions finds no case
// in it.
bool is_comprehension(const python_syntax::Expression& values) {
    return values.is<python_syntax::ListComp>() || values.is<python_syntax::SetComp>() ||
           values.is<python_syntax::DictComp>() || values.is<python_syntax::GeneratorExp>();
}

// Looks among the keyword arguments only; null when none is named `ids`.
const python_syntax::Keyword* ids_keyword(const python_syntax::Call& call) {
    const auto keywords = call.arguments.keywords;
    const auto found = std::find_if(keywords.begin(), keywords.end(),
                                    [](const auto* keyword) { return keyword->arg == "ids"; });
    return found == keywords.end() ? nullptr : *found;
}

}  // namespace

ParametrizeRow parametrize_row(const python_syntax::Call& call, const positions::LineIndex& lines,
                               std::string_view source) {
    ParametrizeRow row;
    // Read before the early returns below, so that a call with no positional arguments still
    // reports its ids.
    if (const python_syntax::Keyword* ids = ids_keyword(call)) {
        row.has_ids = true;
        row.ids_describe_cases = is_description_lambda_ids(ids->value);
    }
    const auto positional = call.arguments.positional;
    // Keywords are not counted: `parametrize("a", [1], ids=f)` gives 2. The clamp keeps the
    // narrowing cast from wrapping.
    row.argument_count =
        static_cast<std::uint32_t>(std::min<std::size_t>(positional.size(), UINT32_MAX));
    if (positional.empty()) {
        return row;
    }
    // Only a string literal is taken; names given as a list or tuple leave argnames as it was.
    if (const auto* names = positional[0]->as<python_syntax::StringLiteral>()) {
        row.argnames = std::string(names->value);
    }
    if (positional.size() < 2) {
        return row;
    }
    const python_syntax::Expression& values = *positional[1];
    row.values_is_comprehension = is_comprehension(values);
    const auto elements = bindings::display_elements(values);
    row.values_is_literal = elements.has_value();
    // Tells `[]`, literal and empty, from values that are no display at all, which are neither.
    row.values_is_empty = elements && elements->empty();
    for (const python_syntax::Expression* expression : case_expressions(values)) {
        row.cases.push_back(parametrize_case_row(*expression, lines, source));
    }
    return row;
}

ParametrizeCaseRow parametrize_case_row(const python_syntax::Expression& expression,
                                        const positions::LineIndex& lines,
                                        std::string_view source) {
    ParametrizeCaseRow row;
    const positions::LinePosition at =
        syntax::start_of(syntax::ShapeNode(expression), lines, source);
    row.line = at.line;
    row.column = at.column;
    if (const auto* call = expression.as<python_syntax::Call>()) {
        // `Case(1)` gives "Case", while `models.Case(1)` has an attribute as its callee and sets
        // no constructor.
        if (const auto* callee = call->func->as<python_syntax::Name>()) {
            row.constructor = std::string(callee->id);
        }
    }
    row.is_dict = expression.is<python_syntax::Dict>();
    return row;
}

bool is_description_lambda_ids(const python_syntax::Expression* value) {
    const auto* lambda = value == nullptr ? nullptr : value->as<python_syntax::Lambda>();
    // The order matters: the null and size tests must pass before args[0] is read.
    if (lambda == nullptr || lambda->parameters == nullptr ||
        lambda->parameters->args.size() != 1 || lambda->parameters->args[0]->name != "case") {
        return false;
    }
    static constexpr std::array<std::string_view, 2> kChain{"case", "description"};
    const auto chain = bindings::expression_part_views(*lambda->body);
    // Lengths are compared too, so a longer chain such as `case.description.text` does not match.
    return chain && std::ranges::equal(*chain, kChain);
}

}  // namespace tovra::facts::families::test_function::detail
