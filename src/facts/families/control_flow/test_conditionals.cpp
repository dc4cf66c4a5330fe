/*
 * Scans each given definition on its own breadth-first walk, with the scan rooted at that
 * definition, and pools the conditional starts that the scans report.
 */
#include "facts/families/control_flow/test_conditionals.hpp"

#include "facts/common/position_order.hpp"
#include "facts/families/control_flow/detail/scan.hpp"

namespace tovra::facts::families::control_flow {

namespace ps = platform::python_syntax;

std::vector<positions::LinePosition> test_conditional_rows(
    std::span<const ps::Statement* const> definitions, const positions::LineIndex& lines,
    std::string_view source) {
    std::vector<positions::LinePosition> starts;
    for (const ps::Statement* definition : definitions) {
        const auto walk = syntax::breadth_first_with_parents(syntax::ShapeNode(*definition));
        const detail::ConditionalScan scan(walk, detail::TestBodies::root, lines, source);
        starts.insert(starts.end(), scan.test_conditionals.begin(), scan.test_conditionals.end());
    }
    // Each scan appends its own run in the order of `definitions`, so the pooled starts are only
    // in position order after this step.
    common::sort_positions(starts);
    return starts;
}

}  // namespace tovra::facts::families::control_flow
