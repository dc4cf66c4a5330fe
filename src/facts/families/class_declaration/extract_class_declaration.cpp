/*
 * Builds one row per class statement from the module's shared breadth-first walk, without walking
 * the tree again. The list of class positions drives the loop. Each position picks out the syntax
 * node in the walk and its name and place in the definitions, then serves as the parent key that
 * finds the class's methods among the function positions. Both lists and the parent table must
 * therefore describe the same walk, and the function positions must be in walk order.
 */
#include "facts/families/class_declaration/extract_class_declaration.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/naming/classes.hpp"
#include "facts/naming/names.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::class_declaration {
namespace {

namespace ps = platform::python_syntax;
using syntax::NodesWithParents;

std::vector<std::string> decorator_names(ps::NodeList<ps::Decorator> decorators) {
    std::vector<std::string> names;
    for (const ps::Decorator* decorator : decorators) {
        // An empty name marks a decorator that has none. It is dropped, so an index into the
        // result need not match an index into the decorator list.
        std::string name = naming::decorator_name(*decorator->expression);
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::vector<std::string_view> base_names(const ps::ClassDef& definition) {
    std::vector<std::string_view> names;
    for (const ps::Expression* base : naming::class_base_expressions(definition)) {
        // A base without a name leaves no gap in the result; repeated names are kept, in source
        // order.
        if (const auto name = naming::subscript_base_name(*base)) {
            names.push_back(*name);
        }
    }
    return names;
}

// The `def` and `async def` statements of the class body itself, not those in its blocks:
// the functions of the walk whose parent is the class. A breadth-first walk lists the children of
// each node together, parents in walk order, so they are one run of `functions` (in walk order).
std::vector<ClassMethodRow> direct_methods(const NodesWithParents& walk,
                                           const common::EnclosingDefinitions& definitions,
                                           std::span<const std::uint32_t> functions,
                                           std::uint32_t position,
                                           const DefinitionIdentityRow& owner) {
    // Binary search works because parents never decrease along `functions`. With functions at 4, 5
    // and 9 whose parents are 1, 1 and 3, a class at 3 lands on 9; a class at 2 lands there too,
    // but the parent differs, so its run is empty.
    const auto first = std::lower_bound(functions.begin(), functions.end(), position,
                                        [&](std::uint32_t function, std::uint32_t parent) {
                                            return walk.parents[function] < parent;
                                        });
    auto last = first;
    while (last != functions.end() && walk.parents[*last] == position) {
        ++last;
    }
    std::vector<ClassMethodRow> methods;
    methods.reserve(static_cast<std::size_t>(last - first));
    for (auto at = first; at != last; ++at) {
        // Used without a null check: `functions` holds only positions of function statements.
        const auto* function = walk.nodes[*at].statement().as<ps::FunctionDef>();
        const DefinitionIdentityRow& identity = definitions.definition_at(*at);
        methods.push_back({identity.name, decorator_names(function->decorators),
                           identity.line, identity.column, owner});
    }
    return methods;
}

// The classes of the walk, at their positions in walk order.
ClassDeclarationRows class_declaration_rows(const NodesWithParents& walk,
                                            const common::EnclosingDefinitions& definitions) {
    const std::span<const std::uint32_t> classes =
        definitions.positions_of(ps::StatementKind::ClassDef);
    const std::span<const std::uint32_t> functions =
        definitions.positions_of(ps::StatementKind::FunctionDef);
    ClassDeclarationRows rows;
    rows.reserve(classes.size());
    for (const std::uint32_t position : classes) {
        const ps::ClassDef* definition = walk.nodes[position].statement().as<ps::ClassDef>();
        const DefinitionIdentityRow& identity = definitions.definition_at(position);
        // The module is the first node of the walk.
        const bool top_level = walk.parents[position] == 0;
        // Each method row receives the class's identity as its owner, so it can be read apart from
        // the class row that holds it.
        rows.push_back({identity.name, base_names(*definition),
                        decorator_names(definition->decorators), identity.line, identity.column,
                        top_level,
                        direct_methods(walk, definitions, functions, position, identity)});
    }
    return rows;
}

}  // namespace

ClassDeclarationRows extract_class_declarations(const program::ParsedProgram& program) {
    return class_declaration_rows(program.module_nodes(), *program.enclosing_definitions());
}

}  // namespace tovra::facts::families::class_declaration
