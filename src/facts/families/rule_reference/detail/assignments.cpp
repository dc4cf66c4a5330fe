/*
 * Takes apart the assignment statements of a Python syntax tree and lists the names they bind.
 * assignment_parts turns both statement kinds into one shape, a list of targets and a value, so
 * that a caller can pass each target to stored_target_names without caring which kind it had. The
 * results point into the tree and copy no text, so the tree must outlive them. Names are appended,
 * so a caller that reuses its vector clears it between statements.
 */
#include "facts/families/rule_reference/detail/assignments.hpp"

#include <algorithm>

namespace tovra::facts::families::rule_reference::detail {

namespace ps = platform::python_syntax;

std::optional<AssignmentParts> assignment_parts(const syntax::ShapeNode& node) noexcept {
    if (node.kind() != syntax::ShapeKind::statement) {
        return std::nullopt;
    }
    if (const auto* assign = node.statement().as<ps::Assign>()) {
        return AssignmentParts{assign->targets, assign->value};
    }
    if (const auto* annotated = node.statement().as<ps::AnnAssign>()) {
        // An annotated assignment has a single target, so its list is made from the address of
        // that field with a length of 1.
        return AssignmentParts{{&annotated->target, 1}, annotated->value};
    }
    return std::nullopt;
}

// Target lists nest only inside brackets, which the parser bounds; a work list keeps the walk
// flat all the same.
void stored_target_names(const ps::Expression& target, std::vector<std::string_view>& names) {
    if (const auto* name = target.as<ps::Name>()) {
        if (name->context == ps::ExpressionContext::store) {
            names.emplace_back(name->id);
        }
        return;
    }
    // Attributes and subscripts leave here, before a work list is made.
    if (!target.is<ps::Starred>() && !target.is<ps::List>() && !target.is<ps::Tuple>()) {
        return;
    }
    // Most tuple targets are plain names (`a, b = ...`): no work list.
    if (const auto* tuple = target.as<ps::Tuple>();
        tuple != nullptr && std::ranges::all_of(tuple->elements, [](const ps::Expression* element) {
            return element->is<ps::Name>();
        })) {
        // The casts below need no null check, as all_of has just seen a name in each element. An
        // empty tuple also gets here and adds nothing.
        for (const ps::Expression* element : tuple->elements) {
            if (element->as<ps::Name>()->context == ps::ExpressionContext::store) {
                names.emplace_back(element->as<ps::Name>()->id);
            }
        }
        return;
    }
    std::vector<const ps::Expression*> pending{&target};
    // The list is popped from its end, so pushing in reverse keeps source order: `(a, [b, c]), d`
    // first pushes d, then the inner tuple, and gives a, b, c, d.
    const auto push_reversed = [&](ps::NodeList<ps::Expression> elements) {
        for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
            pending.push_back(*element);
        }
    };
    while (!pending.empty()) {
        const ps::Expression* at = pending.back();
        pending.pop_back();
        if (const auto* starred = at->as<ps::Starred>()) {
            pending.push_back(starred->value);
        } else if (const auto* list = at->as<ps::List>()) {
            push_reversed(list->elements);
        } else if (const auto* tuple = at->as<ps::Tuple>()) {
            push_reversed(tuple->elements);
        } else if (const auto* name = at->as<ps::Name>();
                   name != nullptr && name->context == ps::ExpressionContext::store) {
            names.emplace_back(name->id);
        }
    }
}

}  // namespace tovra::facts::families::rule_reference::detail
