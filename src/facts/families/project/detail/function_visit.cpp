/*
 * Lists the functions that stand directly in a module's body, and the calls in them whose result
 * is thrown away and whose name leads to a module function or an import. One collector serves the
 * functions in turn: it walks statements with an explicit stack, picks out bare calls and resolves
 * each callee through a table of names shared by the whole module. A call of a plain name that the
 * function itself binds is dropped.
 */
#include "facts/families/project/detail/function_visit.hpp"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "facts/common/function_lookups.hpp"
#include "facts/common/statement_order.hpp"
#include "facts/families/project/extract_project.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/children.hpp"
#include "facts/syntax/nodes.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::project::detail {
namespace {

using syntax::ShapeKind;
using syntax::ShapeNode;

// The names a function binds: its parameters ("self" and "cls" too) and every name stored to at
// any depth below its node (nested functions, classes and lambdas included).
std::unordered_set<std::string_view> shadowed_names(const ps::FunctionDef& function) {
    const auto parameters = common::argument_names(*function.parameters);
    std::unordered_set<std::string_view> names(parameters.begin(), parameters.end());
    for (const ShapeNode& node : syntax::breadth_first_from(ShapeNode(function))) {
        // `x = 1` stores to the name `x`, while `x.y = 1` stores to an attribute and only loads
        // `x`, so the second does not add it.
        if (syntax::expression_context(node) == ps::ExpressionContext::store) {
            if (const auto* name = node.expression().as<ps::Name>()) {
                names.insert(name->id);
            }
        }
    }
    return names;
}

// Holds references to the output, the name table and the line index, which must outlive it. The
// function, its bound names and the stack belong to one `collect` call and are set afresh by the
// next.
class BareCallCollector {
  public:
    BareCallCollector(std::vector<DiscardedCallRow>& out, ModuleNames& module,
                      const positions::LineIndex& lines, std::string_view source)
        : out_(out), module_(module), lines_(lines), source_(source) {}

    // The discarded calls of one function, its statements in source order (nested blocks where
    // they stand), not entering nested functions and classes.
    void collect(const ps::FunctionDef& function) {
        function_ = &function;
        // Names left over from the previous function would otherwise hide calls in this one.
        shadowed_.reset();
        pending_.clear();
        // The stack is popped from the back, so a body A, B, C is pushed as C, B, A to be visited
        // from A on.
        for (auto it = function.body.rbegin(); it != function.body.rend(); ++it) {
            pending_.emplace_back(**it);
        }
        while (!pending_.empty()) {
            const ShapeNode node = pending_.back();
            pending_.pop_back();
            visit(node);
        }
    }

  private:
    void visit(const ShapeNode& node) {
        if (node.kind() == ShapeKind::statement) {
            const ps::Statement& statement = node.statement();
            if (statement.is<ps::FunctionDef>() || statement.is<ps::ClassDef>()) {
                return;
            }
            // Ending here loses nothing, since an expression statement holds no further
            // statements.
            if (const ps::Call* call = bare_call(statement)) {
                return record(node, *call);
            }
        }
        // One buffer is enough because `visit` does not call itself; without the clearing, the
        // children of the node before would be pushed again.
        children_.clear();
        children_.collect(node);
        // Expressions hold no statements: only the nodes that may are walked.
        for (auto it = children_.end(); it != children_.begin();) {
            // Going backwards leaves the first child on top, so a nested block is finished before
            // the statement that follows it.
            --it;
            if (common::holds_statements(*it)) {
                pending_.push_back(*it);
            }
        }
    }

    void record(const ShapeNode& statement, const ps::Call& call) {
        const auto found = resolve(*call.func);
        if (!found) {
            return;
        }
        // The place is that of the statement, so `await f()` is located at `await`.
        const auto start = syntax::start_of(statement, lines_, source_);
        out_.push_back(
            {start.line, start.column,
             found->qualifier ? std::optional<std::string>(*found->qualifier) : std::nullopt,
             std::string(found->callee)});
    }

    // The names the function binds are gathered (a walk of the whole function) only once a call
    // of a name the module leads somewhere asks for them.
    std::optional<QualifiedCallee> resolve(const ps::Expression& callee) {
        if (const auto* name = callee.as<ps::Name>()) {
            auto found = module_.called_name(name->id);
            if (!found) {
                return std::nullopt;
            }
            if (!shadowed_) {
                shadowed_ = shadowed_names(*function_);
            }
            // The order of binding and call does not matter: in a function with `g()` followed by
            // `g = 1`, the call is dropped too.
            return shadowed_->contains(name->id) ? std::nullopt : found;
        }
        const auto* attribute = callee.as<ps::Attribute>();
        // `a.f()` has a plain name as its base; in `a.b.f()` the base is another attribute, so the
        // call resolves to nothing.
        const auto* base = attribute != nullptr ? attribute->value->as<ps::Name>() : nullptr;
        if (base == nullptr) {
            return std::nullopt;
        }
        if (const auto module = module_.imported_module(base->id)) {
            return QualifiedCallee{module, attribute->attr};
        }
        return std::nullopt;
    }

    std::vector<DiscardedCallRow>& out_;
    ModuleNames& module_;
    const positions::LineIndex& lines_;
    const std::string_view source_;
    const ps::FunctionDef* function_ = nullptr;
    // Empty means not gathered yet, which differs from a gathered set without names.
    std::optional<std::unordered_set<std::string_view>> shadowed_;
    std::vector<ShapeNode> pending_;
    syntax::ChildCollector children_;
};

}  // namespace

ProjectRows visit_project_functions(const ps::Module& module, const positions::LineIndex& lines,
                                    std::string_view source) {
    ProjectRows rows;
    ModuleNames names(module);
    // The collector appends straight into `rows`, and sharing `names` lets the module's body be
    // gathered at most once for all functions.
    BareCallCollector collector(rows.discarded_calls, names, lines, source);
    for (const ps::Statement* statement : module.body) {
        if (const auto* function = statement->as<ps::FunctionDef>()) {
            rows.functions.push_back(
                {std::string(function->name), project_function_meaningful_result(*function)});
            collector.collect(*function);
        }
    }
    return rows;
}

}  // namespace tovra::facts::families::project::detail
