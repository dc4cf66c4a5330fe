#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "facts/common/name_set.hpp"
#include "facts/syntax/breadth.hpp"
#include "platform/python_syntax/tree.hpp"

// The scope model of the mutation analysis: what a block of statements binds and declares, and
// the local names of each function and lambda. All names borrow the tree.
namespace tovra::facts::mutations {

namespace python_syntax = platform::python_syntax;

using NameSet = common::NameSet;

// What a block of statements binds and declares.
struct ScopeMetadata {
    NameSet bindings;
    NameSet global_names;    // named by its `global` statements
    NameSet nonlocal_names;  // named by its `nonlocal` statements
};

// The names of one function or lambda.
struct LocalScope {
    NameSet local_names;  // parameters and bindings, less the declared names
    NameSet global_names;
    NameSet nonlocal_names;
};

// Whether `import` statements bind the names they import.
enum class ImportsBind : bool { no, yes };

// Whether the tree may hold a walrus. Without one, a name is stored or deleted only as a target
// or inside one (a tuple, list or starred target), never below an expression read: the walks
// need not enter those.
enum class Walruses : bool { absent, possible };

// What the statements bind, found at any depth below them but not inside definitions, lambdas
// and comprehensions: names of `def` and `class` statements (which are not entered), names in
// store or delete context (assignment, augmented, annotated, `for`, `with ... as`, walrus, `del`
// and `type` targets, also inside tuple, list and starred targets), `except ... as` names and,
// when imports bind, the names imports bind (`import a.b` binds a, `from m import *` binds
// nothing). `global` and `nonlocal` names are gathered apart. Match captures and type parameters
// bind nothing here.
ScopeMetadata scope_metadata(python_syntax::NodeList<python_syntax::Statement> statements,
                             ImportsBind imports, Walruses walruses = Walruses::possible);

// The local scope of a definition: its parameters ("self" and "cls" included) and what its body
// binds with imports binding, less the names its body declares `global` or `nonlocal`.
LocalScope function_local_bindings(const python_syntax::FunctionDef& function,
                                   Walruses walruses = Walruses::possible);

// The scopes of one module's nodes (a breadth-first list with parents), each worked out on first
// demand and kept.
class Resolver {
  public:
    Resolver(const syntax::NodesWithParents& walk, const python_syntax::Module& module,
             Walruses walruses = Walruses::possible);

    // What the module body binds, imports not counted. Worked out on first demand.
    const NameSet& module_names();

    // The local scope of the node at `position`: a definition's own, a lambda's parameters (with
    // no declared names), and three empty sets for any other node. Worked out once.
    const LocalScope& ensure_local_scope(std::uint32_t position);

  private:
    const syntax::NodesWithParents& walk_;
    const python_syntax::Module& module_;
    const Walruses walruses_;
    std::optional<NameSet> module_names_;
    std::unordered_map<std::uint32_t, LocalScope> scopes_;
};

}  // namespace tovra::facts::mutations
