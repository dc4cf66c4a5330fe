/*
 * Gathers bound names, owned calls and stores to `self` attributes from a syntax subtree. The
 * three collectors share one walk and differ in the visitor they pass, which records what it finds
 * and decides whether the walk goes below a node. Results are added to the caller's container
 * without clearing it, so a caller can accumulate over several statements.
 */
#include "facts/mapping/detail/collectors.hpp"

#include "facts/mapping/detail/expressions.hpp"
#include "facts/syntax/children.hpp"
#include "facts/syntax/nodes.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::mapping::detail {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

bool is_definition(const ShapeNode& node) noexcept {
    return node.kind() == ShapeKind::statement &&
           (node.statement().is<ps::FunctionDef>() || node.statement().is<ps::ClassDef>());
}

bool is_lambda(const ShapeNode& node) noexcept {
    return node.kind() == ShapeKind::expression && node.expression().is<ps::Lambda>();
}

// The statement must satisfy is_definition: anything but a function is taken to be a class without
// a check.
std::string_view definition_name(const ps::Statement& statement) noexcept {
    if (const auto* function = statement.as<ps::FunctionDef>()) {
        return function->name;
    }
    return statement.as<ps::ClassDef>()->name;
}

bool stores_or_deletes(const ps::Expression& expression) noexcept {
    const auto context = syntax::expression_context(expression);
    // Expressions that carry no context, such as calls, count as neither stored nor deleted.
    return context && *context != ps::ExpressionContext::load;
}

// The name an import alias binds.
std::string_view bound_name(const ps::Alias& alias) noexcept {
    if (!alias.asname.empty()) {
        return alias.asname;
    }
    // `import a.b.c` binds `a`. Without a dot, find returns npos and substr keeps the whole name,
    // which also covers `*`.
    return alias.name.substr(0, alias.name.find('.'));
}

// Visits `start` and the nodes below it, depth first in child order: `visit(node)` tells
// whether to look below the node.
template <class Visit>
void walk(const ShapeNode& start, Visit&& visit) {
    std::vector<ShapeNode> pending{start};
    syntax::ChildCollector children;
    while (!pending.empty()) {
        // Copied, not referenced, because the pop and the later insert would invalidate a
        // reference into the vector.
        const ShapeNode node = pending.back();
        pending.pop_back();
        if (!visit(node)) {
            continue;
        }
        children.clear();
        children.collect(node);
        // Pushed in reverse so that the first child is popped first: for children a and b, all of
        // a's subtree is visited before b.
        pending.insert(pending.end(), children.nodes().rbegin(), children.nodes().rend());
    }
}

}  // namespace

void collect_assigned_names(const ShapeNode& start, std::set<std::string>& names) {
    walk(start, [&](const ShapeNode& node) {
        if (is_definition(node)) {
            // Only the starting definition is entered; a nested one binds just its name in this
            // scope, and its body has a scope of its own.
            if (node == start) {
                return true;
            }
            names.emplace(definition_name(node.statement()));
            return false;
        }
        if (is_lambda(node)) {
            return false;
        }
        if (node.kind() == ShapeKind::expression) {
            const auto* name = node.expression().as<ps::Name>();
            if (name != nullptr && stores_or_deletes(*name)) {
                names.emplace(name->id);
            }
        } else if (node.kind() == ShapeKind::alias) {
            names.emplace(bound_name(node.alias()));
        }
        return true;
    });
}

void collect_owned_calls(const ShapeNode& start, Input& input, std::vector<MappingCallRow>& calls) {
    walk(start, [&](const ShapeNode& node) {
        if (is_definition(node) || is_lambda(node)) {
            return false;
        }
        if (node.kind() == ShapeKind::expression) {
            if (const auto* call = node.expression().as<ps::Call>()) {
                // Recorded before the walk descends, so `f(g())` gives `f` and then `g`.
                calls.push_back({expression_row(*call->func, input),
                                 syntax::start_of(node, input.lines, input.source).line});
            }
        }
        return true;
    });
}

void collect_self_attribute_targets(const ShapeNode& start, std::set<std::string>& names) {
    walk(start, [&](const ShapeNode& node) {
        if (is_definition(node) || is_lambda(node)) {
            return false;
        }
        if (node.kind() == ShapeKind::expression) {
            const auto* attribute = node.expression().as<ps::Attribute>();
            // In `self.x.y = 1` the stored attribute is y, whose object is not a bare name, while
            // `self.x` is only loaded, so nothing is added. `self.x[0] = 1` adds nothing for the
            // same reason.
            if (attribute != nullptr && stores_or_deletes(*attribute)) {
                const auto* object = attribute->value->as<ps::Name>();
                if (object != nullptr && object->id == "self") {
                    names.emplace(attribute->attr);
                }
            }
        }
        return true;
    });
}

}  // namespace tovra::facts::mapping::detail
