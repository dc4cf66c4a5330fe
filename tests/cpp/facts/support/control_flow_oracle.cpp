#include "facts/support/control_flow_oracle.hpp"

#include <cstdint>
#include <utility>

#include "facts/common/position_order.hpp"
#include "facts/families/control_flow/detail/conditionals.hpp"
#include "facts/support/control_flow_oracle_scan.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::oracles {

namespace ps = platform::python_syntax;

namespace {

namespace control_flow = families::control_flow;

// Plain functions first, then `async` ones; a comprehension clause gives a row per condition.
std::vector<control_flow::FunctionConditionalRow> scanned_function_conditionals(
    const syntax::NodesWithParents& walk, const ConditionalScan& scan,
    const positions::LineLocator& lines, std::string_view source,
    control_flow::detail::DecoratorLists& lists) {
    std::vector<control_flow::FunctionConditionalRow> rows;
    for (const bool is_async : {false, true}) {
        for (const FunctionConditionals& entry : scan.functions) {
            if (entry.function->is_async != is_async || entry.conditionals.empty()) {
                continue;
            }
            const auto names = control_flow::detail::kept_decorator_names(*entry.function, lists);
            for (const std::uint32_t i : entry.conditionals) {
                control_flow::detail::add_conditional_rows(rows, entry.function->name, names,
                                                           walk.nodes[i], lines, source);
            }
        }
    }
    return rows;
}

std::vector<positions::LinePosition> scanned_complex_comprehensions(
    const syntax::NodesWithParents& walk, const ConditionalScan& scan,
    const positions::LineIndex& lines, std::string_view source) {
    std::vector<positions::LinePosition> starts;
    starts.reserve(scan.complex_comprehensions.size());
    for (int group = 0; group < 4; ++group) {
        for (const std::uint32_t i : scan.complex_comprehensions) {
            if (control_flow::detail::comprehension_group(walk.nodes[i]) == group) {
                starts.push_back(syntax::start_of(walk.nodes[i], lines, source));
            }
        }
    }
    return starts;
}

}  // namespace

control_flow::ControlFlowRows reference_control_flow(const ps::Module& module,
                                                     const positions::LineIndex& lines,
                                                     std::string_view source) {
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(module);
    ConditionalScan scan(walk, TestBodies::top_level_definitions, lines, source);
    control_flow::ControlFlowRows rows;
    rows.function_conditionals = scanned_function_conditionals(
        walk, scan, positions::LineLocator(lines), source, rows.decorator_lists);
    rows.complex_comprehensions = scanned_complex_comprehensions(walk, scan, lines, source);
    rows.test_conditionals = std::move(scan.test_conditionals);
    common::sort_positions(rows.test_conditionals);
    return rows;
}

std::vector<positions::LinePosition> reference_test_conditionals(
    std::span<const ps::Statement* const> definitions, const positions::LineIndex& lines,
    std::string_view source) {
    std::vector<positions::LinePosition> starts;
    for (const ps::Statement* definition : definitions) {
        const auto walk = syntax::breadth_first_with_parents(syntax::ShapeNode(*definition));
        const ConditionalScan scan(walk, TestBodies::root, lines, source);
        starts.insert(starts.end(), scan.test_conditionals.begin(), scan.test_conditionals.end());
    }
    common::sort_positions(starts);
    return starts;
}

}  // namespace tovra::facts::oracles
