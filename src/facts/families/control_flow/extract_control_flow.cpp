#include "facts/families/control_flow/extract_control_flow.hpp"

#include <string>
#include <vector>

#include "facts/families/control_flow/detail/conditionals.hpp"
#include "facts/families/control_flow/detail/scan.hpp"
#include "facts/naming/names.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::control_flow {
namespace {

namespace ps = platform::python_syntax;
using syntax::NodesWithParents;

std::vector<std::string> decorator_names(const ps::FunctionDef& function) {
    std::vector<std::string> names;
    names.reserve(function.decorators.size());
    for (const ps::Decorator* decorator : function.decorators) {
        names.push_back(naming::decorator_name(*decorator->expression));
    }
    return names;
}

// Plain functions first, then `async` ones; a comprehension clause gives a row per condition.
std::vector<FunctionConditionalRow> function_conditionals(const NodesWithParents& walk,
                                                          const detail::ConditionalScan& scan,
                                                          const positions::LineIndex& lines,
                                                          std::string_view source) {
    std::vector<FunctionConditionalRow> rows;
    for (const bool is_async : {false, true}) {
        for (const detail::FunctionConditionals& entry : scan.functions) {
            if (entry.function->is_async != is_async || entry.conditionals.empty()) {
                continue;
            }
            const auto names = decorator_names(*entry.function);
            const auto add = [&](const syntax::ShapeNode& node) {
                rows.push_back(
                    detail::conditional_row(entry.function->name, names, node, lines, source));
            };
            for (const std::uint32_t i : entry.conditionals) {
                const syntax::ShapeNode& node = walk.nodes[i];
                if (node.kind() != syntax::ShapeKind::comprehension) {
                    add(node);
                    continue;
                }
                for (const ps::Expression* condition : node.comprehension().ifs) {
                    add(syntax::ShapeNode(*condition));
                }
            }
        }
    }
    return rows;
}

// List comprehensions, then set, then dict comprehensions, then generators (expressions and
// arguments), each group breadth first.
int comprehension_group(const syntax::ShapeNode& node) {
    if (node.kind() == syntax::ShapeKind::generator_argument) {
        return 3;
    }
    switch (node.expression().kind) {
        case ps::ExpressionKind::ListComp:
            return 0;
        case ps::ExpressionKind::SetComp:
            return 1;
        case ps::ExpressionKind::DictComp:
            return 2;
        default:
            return 3;
    }
}

std::vector<positions::LinePosition> complex_comprehensions(const NodesWithParents& walk,
                                                            const detail::ConditionalScan& scan,
                                                            const positions::LineIndex& lines,
                                                            std::string_view source) {
    std::vector<positions::LinePosition> starts;
    starts.reserve(scan.complex_comprehensions.size());
    for (int group = 0; group < 4; ++group) {
        for (const std::uint32_t i : scan.complex_comprehensions) {
            if (comprehension_group(walk.nodes[i]) == group) {
                starts.push_back(syntax::start_of(walk.nodes[i], lines, source));
            }
        }
    }
    return starts;
}

ControlFlowRows control_flow_rows(const NodesWithParents& walk, const positions::LineIndex& lines,
                                  std::string_view source) {
    detail::ConditionalScan scan(walk, detail::TestBodies::top_level_definitions, lines, source);
    ControlFlowRows rows;
    rows.function_conditionals = function_conditionals(walk, scan, lines, source);
    rows.complex_comprehensions = complex_comprehensions(walk, scan, lines, source);
    rows.test_conditionals = std::move(scan.test_conditionals);
    detail::sort_positions(rows.test_conditionals);
    return rows;
}

}  // namespace

ControlFlowRows extract_control_flow(const ps::Module& module, const positions::LineIndex& lines,
                                     std::string_view source) {
    return control_flow_rows(syntax::breadth_first_with_parents(module), lines, source);
}

ControlFlowRows extract_control_flow(const program::ProgramData& program) {
    return control_flow_rows(program.module_nodes(), program.lines, program.parsed.source());
}

}  // namespace tovra::facts::families::control_flow
