#include "facts/families/control_flow/extract_control_flow.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "facts/common/conditional_nodes.hpp"
#include "facts/common/enclosing_definitions.hpp"
#include "facts/common/position_order.hpp"
#include "facts/families/control_flow/detail/conditionals.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/spans.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::control_flow {
namespace {

namespace ps = platform::python_syntax;
using detail::comprehension_group;
using detail::DecoratorLists;
using detail::kept_decorator_names;
using syntax::NodesWithParents;

// The bodies of the definitions at the module's top level, as byte ranges in source order: a node
// stands in one when its start does (decorators, bases, defaults and annotations come before the
// body). Found by a search, not by climbing the node's ancestors (chains may be deep).
class TopLevelBodies {
  public:
    explicit TopLevelBodies(const ps::Module& module) {
        for (const ps::Statement* statement : module.body) {
            const ps::NodeList<ps::Statement>* body = nullptr;
            if (const auto* function = statement->as<ps::FunctionDef>()) {
                body = &function->body;
            } else if (const auto* definition = statement->as<ps::ClassDef>()) {
                body = &definition->body;
            }
            if (body != nullptr && !body->empty()) {
                bodies_.push_back({body->front()->range.start, statement->range.end});
            }
        }
    }

    // Whether a node that starts at byte `start` stands in one of the bodies.
    bool holds(std::uint32_t start) const noexcept {
        const auto after = std::upper_bound(
            bodies_.begin(), bodies_.end(), start,
            [](std::uint32_t at, const ps::ByteRange& body) { return at < body.start; });
        return after != bodies_.begin() && start < std::prev(after)->end;
    }

  private:
    std::vector<ps::ByteRange> bodies_;
};

// The located range of each conditional node, made when first asked: a conditional inside nested
// functions has a row for each of them, and most conditionals of the top-level bodies are rows of
// their functions too.
class Placements {
  public:
    Placements(const NodesWithParents& walk, const std::vector<common::ConditionalNode>& nodes,
               const positions::LineLocator& lines, std::string_view source)
        : walk_(walk),
          nodes_(nodes),
          lines_(lines),
          source_(source),
          placed_(nodes.size()),
          known_(nodes.size(), 0) {}

    // The range of `nodes[index]`, which has one (any node but a comprehension clause).
    const positions::SourceRangeRow& of(std::size_t index) {
        if (known_[index] == 0) {
            placed_[index] =
                detail::placed_range(walk_.nodes[nodes_[index].position], lines_, source_);
            known_[index] = 1;
        }
        return placed_[index];
    }

  private:
    const NodesWithParents& walk_;
    const std::vector<common::ConditionalNode>& nodes_;
    const positions::LineLocator& lines_;
    std::string_view source_;
    std::vector<positions::SourceRangeRow> placed_;
    std::vector<std::uint8_t> known_;
};

std::vector<FunctionConditionalRow> indexed_function_conditionals(
    const NodesWithParents& walk, const common::EnclosingDefinitions& definitions,
    const std::vector<common::ConditionalNode>& nodes, Placements& placements,
    const positions::LineLocator& lines, std::string_view source, DecoratorLists& lists) {
    constexpr std::uint32_t kNoFunction = common::EnclosingDefinitions::kNoFunction;
    const std::vector<std::size_t>& functions = definitions.function_positions();
    // Each function's conditionals, in walk order, as one run of `members` (places in `nodes`)
    // per function: those of a nested function belong to every function around it too.
    std::vector<std::uint32_t> outer(functions.size());
    for (std::size_t row = 0; row < functions.size(); ++row) {
        outer[row] = definitions.nearest_function_row(static_cast<std::uint32_t>(functions[row]));
    }
    std::vector<std::uint32_t> starts(functions.size() + 1, 0);
    const auto counts = [&](const common::ConditionalNode& node) {
        return node.role != common::ConditionalRole::comprehension;
    };
    for (const common::ConditionalNode& node : nodes) {
        if (counts(node)) {
            for (std::uint32_t row = definitions.nearest_function_row(node.position);
                 row != kNoFunction; row = outer[row]) {
                ++starts[row + 1];
            }
        }
    }
    if (starts.size() == 1) {
        return {};
    }
    for (std::size_t row = 0; row < functions.size(); ++row) {
        starts[row + 1] += starts[row];
    }
    std::vector<std::uint32_t> members(starts.back());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        if (counts(nodes[index])) {
            for (std::uint32_t row = definitions.nearest_function_row(nodes[index].position);
                 row != kNoFunction; row = outer[row]) {
                members[next[row]++] = static_cast<std::uint32_t>(index);
            }
        }
    }
    std::vector<FunctionConditionalRow> rows;
    rows.reserve(members.size());
    for (std::size_t row = 0; row < functions.size(); ++row) {
        if (starts[row] == starts[row + 1]) {
            continue;
        }
        const auto& function = *walk.nodes[functions[row]].statement().as<ps::FunctionDef>();
        const auto names = kept_decorator_names(function, lists);
        for (std::uint32_t k = starts[row]; k < starts[row + 1]; ++k) {
            const std::uint32_t index = members[k];
            if (nodes[index].role == common::ConditionalRole::clause) {
                detail::add_conditional_rows(rows, function.name, names,
                                             walk.nodes[nodes[index].position], lines, source);
            } else {
                rows.push_back({function.name, names, placements.of(index)});
            }
        }
    }
    return rows;
}

ControlFlowRows indexed_control_flow_rows(const NodesWithParents& walk,
                                          const common::EnclosingDefinitions& definitions,
                                          const positions::LineLocator& lines,
                                          std::string_view source) {
    const std::vector<common::ConditionalNode> nodes = common::conditional_nodes(walk, definitions);
    Placements placements(walk, nodes, lines, source);
    ControlFlowRows rows;
    rows.function_conditionals = indexed_function_conditionals(
        walk, definitions, nodes, placements, lines, source, rows.decorator_lists);
    for (int group = 0; group < 4; ++group) {
        for (const common::ConditionalNode& node : nodes) {
            if (node.role == common::ConditionalRole::comprehension && node.complex &&
                comprehension_group(walk.nodes[node.position]) == group) {
                rows.complex_comprehensions.push_back(
                    syntax::start_of(walk.nodes[node.position], lines, source));
            }
        }
    }
    // Every test conditional (a branch or a comprehension) has a range.
    const TopLevelBodies bodies(walk.nodes[0].module());
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        if (!common::is_test_conditional(walk, nodes[index])) {
            continue;
        }
        const positions::SourceRangeRow& at = placements.of(index);
        if (bodies.holds(at.start_offset)) {
            rows.test_conditionals.push_back({at.start_line, at.start_column});
        }
    }
    common::sort_positions(rows.test_conditionals);
    return rows;
}

}  // namespace

ControlFlowRows extract_control_flow(const program::ParsedProgram& program) {
    return indexed_control_flow_rows(program.module_nodes(), *program.enclosing_definitions(),
                                     program.line_locator(), program.parsed.source());
}

}  // namespace tovra::facts::families::control_flow
