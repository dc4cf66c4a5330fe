/*
 * Walks statements depth first with a last-in, first-out list in place of recursion. Each entry
 * carries its own context (scope, class depth, declared names), so a statement taken off later
 * still knows where it stood. Functions and classes push their bodies with a changed context, and
 * other statements pass theirs on to the blocks inside them. Since the list is emptied from the
 * back, whatever must happen later is pushed earlier.
 */
#include "facts/support/annotation_oracle_visitor.hpp"

#include "facts/common/function_lookups.hpp"
#include "facts/common/statement_order.hpp"
#include "facts/families/annotation/detail/variables.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::oracles {

namespace ps = platform::python_syntax;

void ordered_parameters(const ps::FunctionDef& function,
                        std::vector<const ps::Parameter*>& ordered) {
    const ps::Parameters& parameters = *function.parameters;
    ordered.assign(parameters.posonly.begin(), parameters.posonly.end());
    ordered.insert(ordered.end(), parameters.args.begin(), parameters.args.end());
    ordered.insert(ordered.end(), parameters.kwonly.begin(), parameters.kwonly.end());
    if (parameters.vararg != nullptr) {
        ordered.push_back(parameters.vararg);
    }
    if (parameters.kwarg != nullptr) {
        ordered.push_back(parameters.kwarg);
    }
}

void AnnotationVisitor::visit(const syntax::ShapeNode& node) {
    // The walk starts outside any function or class, with no declared names, so `node` should be a
    // statement of the module's own body.
    pending_.push_back({node, kNoScope, 0, Step::visit, {}});
    while (!pending_.empty()) {
        // Copied before it is removed, because the steps below push to the same vector and may
        // move its storage.
        const Pending next = pending_.back();
        pending_.pop_back();
        switch (next.step) {
            case Step::visit:
                step(next);
                break;
            case Step::visit_class_member:
            case Step::visit_enum_member:
                step_class_member(next);
                break;
            case Step::close_scope:
                // Only the count drops. The scope object stays in place, and the next function at
                // this depth clears it.
                --open_scopes_;
                break;
        }
    }
}

void AnnotationVisitor::step(const Pending& pending) {
    if (pending.node.kind() != syntax::ShapeKind::statement) {
        return push_nested_blocks(pending);
    }
    const ps::Statement& statement = pending.node.statement();
    switch (statement.kind) {
        case ps::StatementKind::FunctionDef:
            return step_function(*statement.as<ps::FunctionDef>(), pending);
        case ps::StatementKind::ClassDef:
            return step_class(*statement.as<ps::ClassDef>(), pending);
        case ps::StatementKind::Assign:
        case ps::StatementKind::AugAssign:
            // Without a scope the assignment is at module level or in a block there, so it is no
            // local.
            if (pending.scope != kNoScope) {
                bind_locals(statement, pending);
            }
            return;
        case ps::StatementKind::AnnAssign:
            return declare(pending.scope, *statement.as<ps::AnnAssign>()->target);
        default:
            return push_nested_blocks(pending);
    }
}

// A statement directly in a class body: its plain assignments are attributes, and an annotated
// one declares its name for the enclosing function, if any (unless the class is an enumeration).
void AnnotationVisitor::step_class_member(const Pending& pending) {
    const ps::Statement& statement = pending.node.statement();
    switch (statement.kind) {
        case ps::StatementKind::Assign:
        case ps::StatementKind::AugAssign:
            return;
        case ps::StatementKind::AnnAssign:
            if (pending.step == Step::visit_class_member) {
                declare(pending.scope, *statement.as<ps::AnnAssign>()->target);
            }
            return;
        default:
            // From here on the node counts as an ordinary statement. An assignment inside an `if`
            // in a class body thus reaches step() as Step::visit and is bound in the enclosing
            // function, if there is one.
            return step(
                {pending.node, pending.scope, pending.class_depth, Step::visit, pending.declared});
    }
}

void AnnotationVisitor::step_function(const ps::FunctionDef& function, const Pending& pending) {
    // The list grows only when functions nest deeper than before. `scope` below is a reference
    // into it, so nothing may be added while that reference is in use.
    if (open_scopes_ == scopes_.size()) {
        scopes_.emplace_back();
    }
    detail::Scope& scope = scopes_[open_scopes_];
    scope.clear();
    // The depth is passed on through function bodies, so a function nested in a method is also
    // treated as being inside a class.
    const ps::Parameter* exempt =
        pending.class_depth > 0 ? common::receiver_parameter(*function.parameters) : nullptr;
    ordered_parameters(function, parameters_);
    for (const ps::Parameter* parameter : parameters_) {
        // An unannotated `x` gets a parameter row but is not declared, so a later `x = 1` in the
        // body gives a local row as well.
        if (parameter->annotation != nullptr || common::is_receiver_name(parameter->name)) {
            scope.declare(parameter->name);
        }
        if (parameter->annotation == nullptr && parameter != exempt) {
            const auto at = start(syntax::ShapeNode(*parameter));
            parameters.push_back({parameter->name, at.line, at.column});
        }
    }
    if (function.returns == nullptr) {
        const auto at = start(pending.node);
        returns.push_back({function.name, at.line, at.column});
    }
    // The body's statements come off the list first, the closing of the scope after them.
    pending_.push_back({pending.node, kNoScope, 0, Step::close_scope, {}});
    // The increment yields this function's place and then counts it as open: 0 for an outer
    // function, 1 for one nested in it. Entries hold the place, not a pointer, because the list of
    // scopes may move as it grows.
    push_body(function, function.body, static_cast<std::int32_t>(open_scopes_++),
              pending.class_depth, Step::visit);
}

// A class opens no scope of its own, so its body keeps the scope of the function around it, or
// none.
void AnnotationVisitor::step_class(const ps::ClassDef& definition, const Pending& pending) {
    push_body(
        definition, definition.body, pending.scope, pending.class_depth + 1,
        detail::is_enum_class(definition) ? Step::visit_enum_member : Step::visit_class_member);
}

void AnnotationVisitor::bind_locals(const ps::Statement& statement, const Pending& pending) {
    // Worked out once for the whole statement, so in `a = b = 1` both names get the same flag.
    const bool literal = detail::is_literal_assignment(statement);
    std::span<const ps::Expression* const> targets;
    if (const auto* assign = statement.as<ps::Assign>()) {
        targets = assign->targets;
    } else {
        // An augmented assignment has one target, viewed as a span of length one over the pointer
        // in the tree node, so the loop serves both kinds.
        targets = {&statement.as<ps::AugAssign>()->target, 1};
    }
    for (const ps::Expression* target : targets) {
        const auto* name = target->as<ps::Name>();
        // The declaring test must stay last, as it changes the scope: "_" and names declared
        // `global` or `nonlocal` must not be added. It fails for a name already present, so `x =
        // 1` followed by `x = 2` gives one row. A target that is not a plain name, such as a
        // tuple, gives none.
        if (name == nullptr || name->id == "_" ||
            detail::DeclaredNames::holds(pending.declared, name->id) ||
            !scopes_[pending.scope].declare(name->id)) {
            continue;
        }
        const auto at = start(syntax::ShapeNode(*target));
        locals.push_back({name->id, at.line, at.column, literal});
    }
}

// An annotated plain name declares itself in the innermost function, if any.
void AnnotationVisitor::declare(std::int32_t scope, const ps::Expression& target) {
    if (const auto* name = target.as<ps::Name>(); name != nullptr && scope != kNoScope) {
        scopes_[scope].declare(name->id);
    }
}

// Pushed last to first, so that they are visited in order.
void AnnotationVisitor::push_body(const ps::Statement& definition, ps::NodeList<ps::Statement> body,
                                  std::int32_t scope, std::uint32_t class_depth, Step step) {
    // Looked up once and shared by all statements of the body. The span owns nothing, so the names
    // behind it must last until those entries are done.
    const std::span<const std::string_view> declared = declared_.of(definition);
    for (auto it = body.rbegin(); it != body.rend(); ++it) {
        pending_.push_back({syntax::ShapeNode(**it), scope, class_depth, step, declared});
    }
}

void AnnotationVisitor::push_nested_blocks(const Pending& pending) {
    // The collector is reused to save allocations. That works because the loop below only queues
    // nodes and does not visit them, so nothing refills it midway.
    children_.clear();
    children_.collect(pending.node);
    for (auto it = children_.nodes().rbegin(); it != children_.nodes().rend(); ++it) {
        // Children without statements, such as expressions, are dropped here, which keeps the walk
        // out of them.
        if (common::holds_statements(*it)) {
            pending_.push_back(
                {*it, pending.scope, pending.class_depth, Step::visit, pending.declared});
        }
    }
}

positions::LinePosition AnnotationVisitor::start(const syntax::ShapeNode& node) const {
    return syntax::start_of(node, lines_, source_);
}

}  // namespace tovra::facts::oracles
