#include "facts/support/control_flow_oracle_scan.hpp"

#include "facts/common/comprehension_shape.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::oracles {

namespace ps = platform::python_syntax;

namespace {

using syntax::NodesWithParents;

// What a node is to the control-flow family, told by one look at its kind.
enum class Role : std::uint8_t {
    other,
    function,       // a plain or `async` def
    branch,         // `if`, `elif`, `match` or a conditional expression
    loop,           // `while`
    clause,         // a comprehension clause with conditions
    comprehension,  // a list, set, dict or generator comprehension, or a generator argument
};

Role statement_role(const ps::Statement& statement) {
    switch (statement.kind) {
        case ps::StatementKind::FunctionDef:
            return Role::function;
        case ps::StatementKind::If:
        case ps::StatementKind::Match:
            return Role::branch;
        case ps::StatementKind::While:
            return Role::loop;
        default:
            return Role::other;
    }
}

Role expression_role(const ps::Expression& expression) {
    switch (expression.kind) {
        case ps::ExpressionKind::IfExp:
            return Role::branch;
        case ps::ExpressionKind::ListComp:
        case ps::ExpressionKind::SetComp:
        case ps::ExpressionKind::DictComp:
        case ps::ExpressionKind::GeneratorExp:
            return Role::comprehension;
        default:
            return Role::other;
    }
}

Role role_of(const syntax::ShapeNode& node) {
    switch (node.kind()) {
        case syntax::ShapeKind::statement:
            return statement_role(node.statement());
        case syntax::ShapeKind::elif_clause:
            return Role::branch;
        case syntax::ShapeKind::expression:
            return expression_role(node.expression());
        case syntax::ShapeKind::generator_argument:
            return Role::comprehension;
        case syntax::ShapeKind::comprehension:
            return node.comprehension().ifs.empty() ? Role::other : Role::clause;
        default:
            return Role::other;
    }
}

bool is_definition(const syntax::ShapeNode& node) {
    return node.kind() == syntax::ShapeKind::statement &&
           (node.statement().is<ps::FunctionDef>() || node.statement().is<ps::ClassDef>());
}

// Whether the statement at `child` opens a body whose conditionals are test conditionals.
bool opens_test_body(const NodesWithParents& walk, std::uint32_t parent, TestBodies bodies) {
    if (bodies == TestBodies::root) {
        return parent == 0;
    }
    return parent != 0 && walk.parents[parent] == 0 && is_definition(walk.nodes[parent]);
}

// For each node, whether a comprehension stands below it: each comprehension marks the nodes
// above it up to the first one already marked, so every node is marked once at most.
std::vector<std::uint8_t> comprehensions_below(const NodesWithParents& walk,
                                               const std::vector<std::uint32_t>& comprehensions) {
    std::vector<std::uint8_t> below(walk.nodes.size(), 0);
    for (const std::uint32_t comprehension : comprehensions) {
        for (std::uint32_t above = walk.parents[comprehension];
             above != NodesWithParents::kNoParent && below[above] == 0;
             above = walk.parents[above]) {
            below[above] = 1;
        }
    }
    return below;
}

}  // namespace

ConditionalScan::ConditionalScan(const NodesWithParents& walk, TestBodies bodies,
                                 const positions::LineIndex& lines, std::string_view source) {
    const std::size_t count = walk.nodes.size();
    std::vector<std::int32_t> nearest(count, -1);
    std::vector<std::uint8_t> in_test_body(count, 0);
    std::vector<std::uint32_t> comprehensions;
    for (std::uint32_t i = 0; i < count; ++i) {
        const syntax::ShapeNode& node = walk.nodes[i];
        if (const std::uint32_t parent = walk.parents[i]; parent != NodesWithParents::kNoParent) {
            nearest[i] = nearest[parent];
            in_test_body[i] =
                in_test_body[parent] || (node.kind() == syntax::ShapeKind::statement &&
                                         opens_test_body(walk, parent, bodies));
        }
        switch (role_of(node)) {
            case Role::function:
                functions.push_back({node.statement().as<ps::FunctionDef>(), nearest[i], {}});
                nearest[i] = static_cast<std::int32_t>(functions.size() - 1);
                break;
            case Role::branch:
                if (in_test_body[i]) {
                    test_conditionals.push_back(syntax::start_of(node, lines, source));
                }
                [[fallthrough]];
            case Role::loop:
            case Role::clause:
                for (std::int32_t k = nearest[i]; k >= 0; k = functions[k].outer) {
                    functions[k].conditionals.push_back(i);
                }
                break;
            case Role::comprehension:
                comprehensions.push_back(i);
                break;
            case Role::other:
                break;
        }
    }
    const std::vector<std::uint8_t> below = comprehensions_below(walk, comprehensions);
    for (const std::uint32_t i : comprehensions) {
        const syntax::ShapeNode& node = walk.nodes[i];
        if (common::is_complex_comprehension(node, below[i] != 0)) {
            complex_comprehensions.push_back(i);
        } else if (in_test_body[i] && common::has_condition(node)) {
            test_conditionals.push_back(syntax::start_of(node, lines, source));
        }
    }
}

}  // namespace tovra::facts::oracles
