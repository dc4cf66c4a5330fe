#include "facts/families/rule_call/extract_rule_call.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/rule_call/detail/literal_arguments.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::rule_call {
namespace {

namespace ps = platform::python_syntax;
using syntax::NodesWithParents;
using syntax::ShapeKind;
using syntax::ShapeNode;

const ps::Call* call_of(const ShapeNode& node) noexcept {
    return node.kind() == ShapeKind::expression ? node.expression().as<ps::Call>() : nullptr;
}

// Whether the node is the whole of an expression statement.
bool is_discarded(const NodesWithParents& walk, std::uint32_t position) noexcept {
    const std::uint32_t parent = walk.parents[position];
    if (parent == NodesWithParents::kNoParent) {
        return false;
    }
    const ShapeNode& owner = walk.nodes[parent];
    return owner.kind() == ShapeKind::statement && owner.statement().is<ps::ExpressionStatement>();
}

bool calls_super(const ps::Call& call) noexcept {
    const auto* name = call.func->as<ps::Name>();
    return name != nullptr && name->id == "super";
}

// Fills a new row in place (rows are large).
void fill_named_call_row(RuleNamedCallRow& row, const ps::Call& call, std::uint32_t position,
                         const NodesWithParents& walk, const common::EnclosingDefinitions& owners,
                         const positions::LineIndex& lines, std::string_view source) {
    const positions::LinePosition start = syntax::start_of(walk.nodes[position], lines, source);
    row.line = start.line;
    row.column = start.column;
    row.callee = common::qualified_reference(*call.func);
    row.callee_name = row.callee.dotted_name;
    row.enclosing_classes = owners.enclosing_classes(position);
    row.enclosing_functions = owners.enclosing_functions(position);
    if (!row.enclosing_classes.empty()) {
        row.nearest_class = row.enclosing_classes.front();
    }
    if (!row.enclosing_functions.empty()) {
        row.nearest_function = row.enclosing_functions.front();
    }
    row.in_loop = owners.has_loop_ancestor(position);
    row.literal_arguments = detail::literal_arguments(call, source);
    row.discarded = is_discarded(walk, position);
    row.calls_super = calls_super(call);
}

RuleCallRows rule_call_rows(const NodesWithParents& walk, const positions::LineIndex& lines,
                            std::string_view source) {
    const common::EnclosingDefinitions owners(walk, lines, source);
    RuleCallRows rows;
    auto& calls = rows.first;
    auto& edges = rows.second;
    // Rows are large: counted first, so none is moved while the list grows. Most calls stand in
    // exactly one function, so as many edges as calls is the likely need.
    const auto count = static_cast<std::size_t>(std::ranges::count_if(
        walk.nodes, [](const ShapeNode& node) { return call_of(node) != nullptr; }));
    calls.reserve(count);
    edges.reserve(count);
    for (std::uint32_t position = 0; position < walk.nodes.size(); ++position) {
        const ps::Call* call = call_of(walk.nodes[position]);
        if (call == nullptr) {
            continue;
        }
        RuleNamedCallRow& named = calls.emplace_back();
        fill_named_call_row(named, *call, position, walk, owners, lines, source);
        owners.for_each_enclosing_function(
            position, [&](const DefinitionIdentityRow& caller,
                          std::optional<DefinitionIdentityRow> owner) {
                // Filled where it stands, like the call rows.
                LocalCallEdgeRow& edge = edges.emplace_back();
                edge.line = named.line;
                edge.column = named.column;
                edge.caller = caller;
                edge.caller_class = std::move(owner);
                edge.callee = named.callee;
                edge.in_loop = named.in_loop;
            });
    }
    return rows;
}

}  // namespace

RuleCallRows extract_rule_calls(const ps::Module& module, const positions::LineIndex& lines,
                                std::string_view source) {
    return rule_call_rows(syntax::breadth_first_with_parents(module), lines, source);
}

RuleCallRows extract_rule_calls(const program::ProgramData& program) {
    return rule_call_rows(program.module_nodes(), program.lines, program.parsed.source());
}

}  // namespace tovra::facts::families::rule_call
