#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "facts/bindings/static_reference.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::bindings {

namespace python_syntax = platform::python_syntax;

// Names local to a scope, which hide the module's bindings of the same name.
using LocalNames = std::unordered_set<std::string_view>;

// What the top-level statements of one module bind, to trace names back through its imports
// without importing anything. Only statements directly in the module body count: an import under
// `if TYPE_CHECKING:` or in a function binds nothing here. The index borrows the tree: it lives
// no longer than the parsed module.
class BindingIndex {
  public:
    explicit BindingIndex(const python_syntax::Module& module);

    // What a name or dotted name refers to, traced through the top-level imports, or none:
    // - a head in `locals` or bound at top level by anything but an import (a function, class or
    //   assignment, before or after the import) gives none;
    // - one part: the one thing an absolute from-import binds to that name;
    // - two or more: the one module a plain import binds to the head, followed by the middle
    //   parts, and the last part as the name (`import tovra.testing as t`: `t.cases.RuleCase`
    //   gives ("tovra.testing.cases", "RuleCase")). A head bound by a from-import is not followed.
    // A name bound to two different things resolves to none.
    std::optional<StaticReferenceRow> resolve_expression(
        const python_syntax::Expression& expression, const LocalNames& locals) const;

    // A call whose callee resolves to ("tovra", "RuleCase").
    bool is_rule_case_call(const python_syntax::Expression& expression,
                           const LocalNames& locals) const;

    // The list and tuple displays assigned to `name` at top level, in statement order.
    std::span<const python_syntax::Expression* const> sequence_assignments(
        std::string_view name) const noexcept;

    // Whether an absolute from-import at top level binds `name`.
    bool is_from_imported(std::string_view name) const noexcept {
        return from_imports_.contains(name);
    }

  private:
    void add_import(const python_syntax::Import& statement);
    void add_from_import(const python_syntax::ImportFrom& statement);
    void add_assignment(const python_syntax::Statement& statement);

    // Each holds distinct values, in the order first seen.
    std::unordered_map<std::string_view, std::vector<StaticReferenceRow>> from_imports_;
    std::unordered_map<std::string_view, std::vector<std::string_view>> module_imports_;
    std::unordered_set<std::string_view> module_bindings_;
    std::unordered_map<std::string_view, std::vector<const python_syntax::Expression*>>
        sequence_assignments_;
};

}  // namespace tovra::facts::bindings
