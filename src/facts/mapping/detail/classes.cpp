/*
 * Builds the row of one class: name, line, bases and, outside declaration mode, two lists of
 * attributes whose type can be read from the code. Both lists start from candidates with a known
 * shape and lose every name that is also bound in some other way, wherever that binding stands.
 * The candidates are gathered in maps keyed by name, so the finished lists are ordered by
 * attribute name and not by source position.
 */
#include "facts/mapping/detail/classes.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "facts/mapping/detail/collectors.hpp"
#include "facts/mapping/detail/expressions.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::mapping::detail {
namespace {

namespace ps = platform::python_syntax;

using AttributeMap = std::map<std::string, MappingAttributeRow, std::less<>>;

// Moves the rows out of the map, so the map is of no further use to the caller.
std::vector<MappingAttributeRow> sorted_rows(AttributeMap& attributes) {
    std::vector<MappingAttributeRow> rows;
    rows.reserve(attributes.size());
    for (auto& [name, row] : attributes) {
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<MappingExpressionRow> base_rows(const ps::ClassDef& definition,
                                            Input& input) {
    std::vector<MappingExpressionRow> rows;
    if (definition.arguments != nullptr) {
        // Only positional arguments are bases; a keyword such as `metaclass=M` yields no row.
        for (const ps::Expression* base : definition.arguments->positional) {
            rows.push_back(expression_row(*base, input));
        }
    }
    return rows;
}

std::vector<MappingAttributeRow> class_body_attributes(const ps::ClassDef& definition,
                                                       Input& input) {
    AttributeMap attributes;
    // Names bound other than by a plain annotation. Remembering them makes the result independent
    // of order: after `x: int` and `x = 1`, a later `x: str` is ignored as well.
    std::set<std::string, std::less<>> assigned;
    for (const ps::Statement* statement : definition.body) {
        const auto* annotated = statement->as<ps::AnnAssign>();
        if (const ps::Name* name = annotated ? plain_name(annotated->target) : nullptr) {
            if (!assigned.contains(name->id)) {
                // Overwrites an earlier row, so the last of several annotations of a name wins.
                attributes.insert_or_assign(
                    std::string(name->id),
                    MappingAttributeRow{std::string(name->id),
                                        expression_row(*annotated->annotation, input), true});
            }
            continue;
        }
        std::set<std::string> names;
        // For a method this yields what its body binds, not its own name: a `def run` containing
        // `count = 0` drops an annotated `count` and leaves `run` alone.
        collect_assigned_names(syntax::ShapeNode(*statement), names);
        for (const std::string& name : names) {
            attributes.erase(name);
            assigned.insert(name);
        }
    }
    return sorted_rows(attributes);
}

// The attribute of `self` that a statement assigns with a known shape.
std::optional<MappingAttributeRow> typed_candidate(const ps::Statement& statement,
                                                   Input& input) {
    // Null unless the target is an attribute directly on the name `self`; `self.a.b` fails because
    // its object is itself an attribute.
    const auto attribute_of_self = [](const ps::Expression* target) -> const ps::Attribute* {
        const auto* attribute = target == nullptr ? nullptr : target->as<ps::Attribute>();
        const ps::Name* object = attribute ? plain_name(attribute->value) : nullptr;
        return object != nullptr && object->id == "self" ? attribute : nullptr;
    };
    if (const auto* assign = statement.as<ps::Assign>()) {
        const auto* call = assign->value->as<ps::Call>();
        const ps::Attribute* target =
            assign->targets.size() == 1 ? attribute_of_self(assign->targets.front()) : nullptr;
        // `self.x = Foo(1)` gives x with the expression `Foo`, the arguments left out. `self.a =
        // self.b = Foo()` has two targets and gives no candidate.
        if (target != nullptr && call != nullptr) {
            return MappingAttributeRow{std::string(target->attr),
                                       expression_row(*call->func, input), false};
        }
    } else if (const auto* annotated = statement.as<ps::AnnAssign>()) {
        if (const ps::Attribute* target = attribute_of_self(annotated->target)) {
            return MappingAttributeRow{std::string(target->attr),
                                       expression_row(*annotated->annotation, input), true};
        }
    }
    return std::nullopt;
}

// Collects the stores to `self` attributes statement by statement. A name is in typed_ or in
// untyped_, never in both, and once in untyped_ it stays there.
class SelfAttributes {
  public:
    void add(const ps::Statement& statement, Input& input) {
        std::optional<MappingAttributeRow> candidate = typed_candidate(statement, input);
        std::set<std::string> targets;
        collect_self_attribute_targets(syntax::ShapeNode(statement), targets);
        // Every store in the statement that is not the candidate itself spoils its name. `if ok:
        // self.x = Foo()` has no candidate, since the store sits in a block, so x is dropped.
        for (const std::string& name : targets) {
            if (!candidate || name != candidate->name) {
                drop(name);
            }
        }
        if (candidate) {
            add_candidate(std::move(*candidate));
        }
    }

    // Empties the collected rows by moving them, so it is to be called once, after the last add.
    std::vector<MappingAttributeRow> rows() { return sorted_rows(typed_); }

  private:
    void drop(const std::string& name) {
        untyped_.insert(name);
        typed_.erase(name);
    }

    void add_candidate(MappingAttributeRow candidate) {
        const auto found = typed_.find(candidate.name);
        // A repeated store must agree in kind and expression. `self.x: Foo` followed by `self.x =
        // Foo()` conflicts, because one comes from an annotation and the other from a call; so
        // does `Foo()` followed by `Bar()`.
        const bool conflicts = found != typed_.end() &&
                               (found->second.from_annotation != candidate.from_annotation ||
                                !(found->second.expression == candidate.expression));
        if (conflicts || untyped_.contains(candidate.name)) {
            drop(candidate.name);
            return;
        }
        // Copied before the call, because the candidate that holds the name is moved in the same
        // call.
        std::string name = candidate.name;
        typed_.insert_or_assign(std::move(name), std::move(candidate));
    }

    AttributeMap typed_;
    std::set<std::string, std::less<>> untyped_;
};

std::vector<MappingAttributeRow> self_attributes(const ps::ClassDef& definition,
                                                 Input& input) {
    // One collector for all methods, so that a store in one method can confirm or spoil a store in
    // another.
    SelfAttributes attributes;
    for (const ps::Statement* member : definition.body) {
        if (const auto* method = member->as<ps::FunctionDef>()) {
            for (const ps::Statement* statement : method->body) {
                attributes.add(*statement, input);
            }
        }
    }
    return attributes.rows();
}

}  // namespace

MappingClassRow class_row(const ps::ClassDef& definition, Input& input, bool declarations_only) {
    MappingClassRow row;
    row.name = definition.name;
    row.line = syntax::start_of(syntax::ShapeNode(definition), input.lines, input.source).line;
    // Bases are filled in either mode, as they belong to what identifies a declaration.
    row.bases = base_rows(definition, input);
    if (!declarations_only) {
        row.class_body_attributes = class_body_attributes(definition, input);
        row.self_attributes = self_attributes(definition, input);
    }
    return row;
}

}  // namespace tovra::facts::mapping::detail
