/*
 * Turns a parsed `def` or `class` statement into the row that identifies it: both overloads pass
 * their name and the statement itself to one helper, which takes the line and column from
 * syntax::start_of.
 */
#include "facts/common/definition_identity.hpp"

#include "facts/syntax/start_of.hpp"

namespace tovra::facts::common {
namespace {

namespace ps = platform::python_syntax;

DefinitionIdentityRow identity_of(std::string_view name, const ps::Statement& statement,
                                  const positions::LineLocator& lines, std::string_view source) {
    const positions::LinePosition start =
        syntax::start_of(syntax::ShapeNode(statement), lines, source);
    // The row holds a view of the name, not a copy, so it must not outlive that text.
    return {name, start.line, start.column};
}

}  // namespace

DefinitionIdentityRow definition_identity(const ps::FunctionDef& function,
                                          const positions::LineLocator& lines,
                                          std::string_view source) {
    return identity_of(function.name, function, lines, source);
}

DefinitionIdentityRow definition_identity(const ps::ClassDef& definition,
                                          const positions::LineLocator& lines,
                                          std::string_view source) {
    return identity_of(definition.name, definition, lines, source);
}

}  // namespace tovra::facts::common
