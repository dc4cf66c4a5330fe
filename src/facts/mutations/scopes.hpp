#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/common/name_set.hpp"
#include "facts/syntax/breadth.hpp"
#include "platform/python_syntax/tree.hpp"

// The scope model of the mutation analysis: the local names of each function and lambda, and what
// the module binds. All names borrow the tree.
namespace tovra::facts::mutations {

namespace python_syntax = platform::python_syntax;

using NameSet = common::NameSet;

// The names of one function or lambda.
struct LocalScope {
    NameSet local_names;  // parameters and bindings, less the declared names
    NameSet global_names;
    NameSet nonlocal_names;
};

// Whether the tree may hold a walrus. Without one, a name is stored or deleted only as a target
// or inside one (a tuple, list or starred target), never below an expression read.
enum class Walruses : bool { absent, possible };

// The scopes of one module's nodes (a breadth-first list with parents and its table of
// definitions), each worked out on first demand and kept.
//
// What a block of statements binds is found at any depth below them but not inside definitions,
// lambdas, comprehensions and generator arguments (nor below an expression read, when the tree
// holds no walrus): names of `def` and `class` statements (which are not entered), names in
// store or delete context (assignment, augmented, annotated, `for`, `with ... as`, walrus, `del`
// and `type` targets, also inside tuple, list and starred targets), `except ... as` names and,
// in a function, the names imports bind (`import a.b` binds a, `from m import *` binds
// nothing). `global` and `nonlocal` names are gathered apart. Match captures and type parameters
// bind nothing here.
class Resolver {
  public:
    Resolver(const syntax::NodesWithParents& walk, const common::EnclosingDefinitions& definitions,
             Walruses walruses = Walruses::possible);
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;
    ~Resolver();

    // What the module body binds, imports not counted. Worked out on first demand.
    const NameSet& module_names();

    // How the function or lambda at `position` holds a name: declared `global` or `nonlocal` by
    // its body, local to it (as ensure_local_scope's sets tell), or neither; neither for any other
    // node. A small function is answered from its bindings as they are, without its sets; in a
    // module that declares nothing, a parameter is answered before the bindings are gathered.
    enum class Holding : std::uint8_t { none, local, declared };
    Holding holding(std::uint32_t position, std::string_view name);

    // The local scope of the node at `position`: a definition's own (its parameters, "self" and
    // "cls" included, and what its body binds, less the names its body declares `global` or
    // `nonlocal`), a lambda's parameters (with no declared names), and three empty sets for any
    // other node. Worked out once.
    const LocalScope& ensure_local_scope(std::uint32_t position);

  private:
    // What one node binds or declares, and the scope it does so for.
    struct Binding {
        enum Kind : std::uint8_t { bound, global, nonlocal } kind;
        std::uint32_t scope;  // the row of the function, or the module's number
        std::string_view name;
    };

    // Every binding of the module, in one pass over the nodes that bind or declare, grouped by
    // scope.
    void gather();
    std::span<const Binding> bindings_of(std::uint32_t scope) const noexcept {
        return {bindings_.data() + starts_[scope], starts_[scope + 1] - starts_[scope]};
    }
    // The scope whose body reaches the node at `position`: the row of a function, the module's
    // number, or kNoScope when the node lies in no body that is looked at.
    std::uint32_t scope_reaching(std::uint32_t position) const noexcept;
    // The same for a statement that is not a definition.
    std::uint32_t statement_scope(std::uint32_t position) const noexcept;

    const syntax::NodesWithParents& walk_;
    const common::EnclosingDefinitions& definitions_;
    const Walruses walruses_;
    const bool declarations_;  // whether the module holds a `global` or `nonlocal` statement
    const std::uint32_t module_scope_;  // after the rows of the functions
    bool gathered_ = false;
    std::vector<Binding> bindings_;
    std::vector<std::uint32_t> starts_;
    std::optional<NameSet> module_names_;
    // Per function row, its scope once asked for (the list never grows once made).
    std::vector<std::optional<LocalScope>> function_scopes_;
    std::unordered_map<std::uint32_t, LocalScope> other_scopes_;  // lambdas and the rest
};

}  // namespace tovra::facts::mutations
