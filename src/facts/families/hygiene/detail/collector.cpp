/*
 * Turns syntax nodes into positions and appends them to the lists in `rows`, which the caller
 * takes once it has passed in what it wants looked at. Each collecting method only appends, so the
 * order of calls is the order of the rows, and a node passed twice is listed twice. The tests of
 * the tree alone come from checks.hpp; the line locator and the source serve to place nodes and to
 * tell whether a docstring spans lines.
 */
#include "facts/families/hygiene/detail/collector.hpp"

#include <algorithm>

#include "facts/families/hygiene/detail/checks.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::hygiene::detail {
namespace {

namespace ps = platform::python_syntax;

// `__name__ == "__main__"`, exactly so.
bool is_main_guard(const ps::Compare& compare) {
    // The sizes are tested before `front()` is read. A chain such as `__name__ == "__main__" == x`
    // or the reversed `"__main__" == __name__` is no guard, so its string is reported.
    if (compare.ops.size() != 1 || compare.ops.front() != ps::CompareOperator::equal ||
        compare.comparators.size() != 1) {
        return false;
    }
    const auto* left = compare.left->as<ps::Name>();
    const auto* right = compare.comparators.front()->as<ps::StringLiteral>();
    return left != nullptr && left->id == "__name__" && right != nullptr &&
           right->value == "__main__";
}

// The number a comparison rule reports: a number literal, or a negated one, unless its value is
// allowed (the negation of an allowed value is allowed: -0, -1, -1.0, -0j).
const ps::NumberLiteral* reported_number(const ps::Expression& literal) {
    // One minus at most is looked through: `-5` has its 5 tested, `+5` gives null at once, and in
    // `--5` the operand is again a unary operation, so the cast below gives null.
    const ps::Expression* operand = &literal;
    if (const auto* unary = literal.as<ps::UnaryOp>()) {
        if (unary->op != ps::UnaryOperator::minus) {
            return nullptr;
        }
        operand = unary->operand;
    }
    const auto* number = operand->as<ps::NumberLiteral>();
    return number != nullptr && !is_allowed_number(*number) ? number : nullptr;
}

}  // namespace

void HygieneCollector::collect_docstring(ps::NodeList<ps::Statement> body) {
    if (body.empty()) {
        return;
    }
    const auto* statement = body.front()->as<ps::ExpressionStatement>();
    const auto* docstring =
        statement != nullptr ? statement->value->as<ps::StringLiteral>() : nullptr;
    if (docstring == nullptr) {
        return;
    }
    // A value with a line feed spans lines; only one without needs its ends located.
    const auto spans_lines = [&] {
        // A line feed in the value settles it, even when the literal sits on one source line.
        if (docstring->value.find('\n') != std::string_view::npos) {
            return true;
        }
        const std::uint64_t length = source_.size();
        // Both ends are clamped to the source length, so the locator is not asked about an offset
        // beyond the text.
        const auto first = locate(std::min<std::uint64_t>(statement->range.start, length));
        const auto last = locate(std::min<std::uint64_t>(statement->range.end, length));
        return first.line < last.line;
    };
    if (spans_lines()) {
        rows.multiline_docstrings.push_back(start(syntax::ShapeNode(*body.front())));
    }
}

void HygieneCollector::collect_statement_shape(const syntax::ShapeNode& node) {
    if (node.kind() == syntax::ShapeKind::except_handler) {
        if (is_swallowing_handler(node.except_handler())) {
            rows.swallowing_handlers.push_back(start(node));
        }
        return;
    }
    if (node.kind() != syntax::ShapeKind::statement) {
        return;
    }
    if (node.statement().is<ps::Assert>()) {
        rows.asserts.push_back(start(node));
    } else if (const auto* raise = node.statement().as<ps::Raise>(); raise && raise->exc) {
        // Only the leftmost name is judged: `raise errors.Exception()` is tested as `errors`. A
        // bare `raise` has no expression and does not get here.
        const auto name = leftmost_base_name(*raise->exc);
        if (name && is_generic_exception_name(*name)) {
            rows.generic_raises.push_back(start(node));
        }
    }
}

void HygieneCollector::collect_decisions(std::span<const ps::Compare* const> comparisons) {
    for (const ps::Compare* compare : comparisons) {
        const bool strings = !is_main_guard(*compare);
        collect_operand(*compare->left, strings);
        for (const ps::Expression* comparator : compare->comparators) {
            collect_operand(*comparator, strings);
        }
    }
}

// The literals of one operand: its strings (when `strings`) and its reported numbers.
void HygieneCollector::collect_operand(const ps::Expression& operand, bool strings) {
    // The literals are appended to a shared list, so without this the previous operand's would be
    // reported again.
    literals_.clear();
    decision_literal_nodes(operand, literals_);
    for (const ps::Expression* literal : literals_) {
        if (literal->is<ps::StringLiteral>()) {
            if (strings) {
                rows.comparison_strings.push_back(start(syntax::ShapeNode(*literal)));
            }
        } else if (reported_number(*literal) != nullptr) {
            // The position is that of the whole literal, so `-5` is placed at its minus sign. For
            // `x in ("a", 0, 7)` the rows are one string and one number, the 7.
            rows.comparison_numbers.push_back(start(syntax::ShapeNode(*literal)));
        }
    }
}

positions::LinePosition HygieneCollector::start(const syntax::ShapeNode& node) const {
    return syntax::start_of(node, lines_, source_);
}

}  // namespace tovra::facts::families::hygiene::detail
