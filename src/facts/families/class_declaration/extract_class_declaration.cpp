#include "facts/families/class_declaration/extract_class_declaration.hpp"

#include <cstdint>
#include <span>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/naming/classes.hpp"
#include "facts/naming/names.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::class_declaration {
namespace {

namespace ps = platform::python_syntax;
using syntax::NodesWithParents;

std::vector<std::string> decorator_names(ps::NodeList<ps::Decorator> decorators) {
    std::vector<std::string> names;
    for (const ps::Decorator* decorator : decorators) {
        std::string name = naming::decorator_name(*decorator->expression);
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::vector<std::string> base_names(const ps::ClassDef& definition) {
    std::vector<std::string> names;
    for (const ps::Expression* base : naming::class_base_expressions(definition)) {
        if (const auto name = naming::subscript_base_name(*base)) {
            names.emplace_back(*name);
        }
    }
    return names;
}

// The `def` and `async def` statements of the class body itself, not those in its blocks.
std::vector<ClassMethodRow> direct_methods(const ps::ClassDef& definition,
                                           const DefinitionIdentityRow& owner,
                                           const positions::LineIndex& lines,
                                           std::string_view source) {
    std::vector<ClassMethodRow> methods;
    for (const ps::Statement* statement : definition.body) {
        if (const auto* function = statement->as<ps::FunctionDef>()) {
            const DefinitionIdentityRow identity =
                common::definition_identity(*function, lines, source);
            methods.push_back({std::string(identity.name), decorator_names(function->decorators), identity.line,
                               identity.column, owner});
        }
    }
    return methods;
}

// The classes of the walk, at their positions in walk order.
ClassDeclarationRows class_declaration_rows(const NodesWithParents& walk,
                                            std::span<const std::uint32_t> classes,
                                            const positions::LineIndex& lines,
                                            std::string_view source) {
    ClassDeclarationRows rows;
    rows.reserve(classes.size());
    for (const std::uint32_t position : classes) {
        const ps::ClassDef* definition = walk.nodes[position].statement().as<ps::ClassDef>();
        const DefinitionIdentityRow identity =
            common::definition_identity(*definition, lines, source);
        // The module is the first node of the walk.
        const bool top_level = walk.parents[position] == 0;
        rows.push_back({std::string(identity.name), base_names(*definition),
                        decorator_names(definition->decorators), identity.line, identity.column,
                        top_level, direct_methods(*definition, identity, lines, source)});
    }
    return rows;
}

}  // namespace

ClassDeclarationRows extract_class_declarations(const ps::Module& module,
                                                const positions::LineIndex& lines,
                                                std::string_view source) {
    const NodesWithParents walk = syntax::breadth_first_with_parents(module);
    const common::EnclosingDefinitions definitions(walk, lines, source);
    return class_declaration_rows(walk, definitions.positions_of(ps::StatementKind::ClassDef),
                                  lines, source);
}

ClassDeclarationRows extract_class_declarations(const program::ProgramData& program) {
    return class_declaration_rows(
        program.module_nodes(),
        program.enclosing_definitions()->positions_of(ps::StatementKind::ClassDef), program.lines,
        program.parsed.source());
}

}  // namespace tovra::facts::families::class_declaration
