/*
 * Lists a module's statements breadth first by means of a queue, without recursion, so deep
 * nesting does not deepen the call stack. The queue starts with the module's body; each node taken
 * from the front is recorded if it is a statement, and its children then join the back. Clauses,
 * handlers and match cases pass through the queue without being recorded, which puts their bodies
 * one level deeper.
 */
#include "facts/common/statement_order.hpp"

#include <cstddef>

#include "facts/syntax/types.hpp"

namespace tovra::facts::common {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

// The nodes that hold statements, and the nodes below them that do, in the order the node view
// lists a node's children (expressions, parameters, decorators and the like hold no statements
// and are left out).
class ContainerQueue {
  public:
    explicit ContainerQueue(const ps::Module& module) { push(module.body); }

    bool empty() const noexcept { return front_ == queue_.size(); }
    // Returned by value because pushing the node's children may reallocate `queue_`. Taken nodes
    // stay in the vector and only `front_` moves, so the caller must check empty() first.
    ShapeNode pop() noexcept { return queue_[front_++]; }

    void push_children(const ShapeNode& node) {
        switch (node.kind()) {
            case ShapeKind::statement:
                return push_children(node.statement());
            case ShapeKind::elif_clause: {
                const auto clauses = node.elif_clauses();
                // The list has a front here, since push_clauses queues a clause node only for a
                // non-empty list.
                push(clauses.front()->body);
                return push_clauses(clauses.subspan(1));
            }
            case ShapeKind::except_handler:
                return push(node.except_handler().body);
            case ShapeKind::match_case:
                return push(node.match_case().body);
            default:
                return;
        }
    }

  private:
    template <class T>
    void push(ps::NodeList<T> nodes) {
        for (const T* node : nodes) {
            queue_.emplace_back(*node);
        }
    }

    // What Python holds as the `orelse` of an `if` or `elif` that `clauses` follow.
    void push_clauses(ps::NodeList<ps::IfClause> clauses) {
        if (clauses.empty()) {
            return;
        }
        // A null test marks the `else`, whose body joins the queue directly, while an `elif` is
        // queued as one node carrying the clauses after it. For `if x: A`, `elif y: B`, `else: C`,
        // the queue gets A and the elif node; taking that node adds B, then C. Statements nested
        // in A come before B.
        if (clauses.front()->test == nullptr) {
            return push(clauses.front()->body);
        }
        queue_.push_back(ShapeNode::elif_clause(clauses));
    }

    void push_children(const ps::Statement& statement) {
        if (const auto* function = statement.as<ps::FunctionDef>()) {
            return push(function->body);
        }
        if (const auto* definition = statement.as<ps::ClassDef>()) {
            return push(definition->body);
        }
        if (const auto* loop = statement.as<ps::For>()) {
            push(loop->body);
            return push(loop->orelse);
        }
        if (const auto* loop = statement.as<ps::While>()) {
            push(loop->body);
            return push(loop->orelse);
        }
        if (const auto* branch = statement.as<ps::If>()) {
            push(branch->body);
            return push_clauses(branch->clauses);
        }
        if (const auto* with = statement.as<ps::With>()) {
            return push(with->body);
        }
        if (const auto* match = statement.as<ps::Match>()) {
            return push(match->cases);
        }
        // With simple statements, `try: A`, `except: B`, `else: C`, `finally: D` comes out as A,
        // C, D, B: the handler waits between A and C, but B is queued only when the handler is
        // taken.
        if (const auto* attempt = statement.as<ps::Try>()) {
            push(attempt->body);
            push(attempt->handlers);
            push(attempt->orelse);
            return push(attempt->finalbody);
        }
    }

    std::vector<ShapeNode> queue_;
    std::size_t front_ = 0;
};

}  // namespace

// Decided by kind alone, so a statement with no body, such as `pass`, also gives true.
bool holds_statements(const ShapeNode& node) noexcept {
    switch (node.kind()) {
        case ShapeKind::module:
        case ShapeKind::statement:
        case ShapeKind::elif_clause:
        case ShapeKind::except_handler:
        case ShapeKind::match_case:
            return true;
        default:
            return false;
    }
}

std::vector<const ps::Statement*> statements_breadth_first(const ps::Module& module) {
    std::vector<const ps::Statement*> statements;
    ContainerQueue queue(module);
    while (!queue.empty()) {
        const ShapeNode node = queue.pop();
        if (node.kind() == ShapeKind::statement) {
            statements.push_back(&node.statement());
        }
        queue.push_children(node);
    }
    return statements;
}

}  // namespace tovra::facts::common
