#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "facts/common/definition_identity.hpp"

namespace tovra::facts::families::class_declaration {

using common::DefinitionIdentityRow;

// A `def` or `async def` that is itself a statement of a class body. Names are views into the
// parse of the module, which the program keeps alive with its rows.
struct ClassMethodRow {
    std::string_view name;
    std::vector<std::string> decorators;  // the names of its decorators that have one
    std::uint32_t line = 1;               // its `def` or `async` keyword
    std::uint32_t column = 0;
    DefinitionIdentityRow owner;  // the class that declares it

    friend bool operator==(const ClassMethodRow&, const ClassMethodRow&) = default;
};

// One class statement.
struct ClassDeclarationRow {
    std::string_view name;  // a view into the parse, as are the base names
    // The base name of each positional base that has one (`pkg.Base` gives "Base",
    // `Generic[T]` "Generic"); keywords such as `metaclass=` are no bases.
    std::vector<std::string_view> bases;
    // The dotted names of its decorators that have one (`dataclass(frozen=True)` gives
    // "dataclass").
    std::vector<std::string> decorators;
    std::uint32_t line = 1;  // its `class` keyword
    std::uint32_t column = 0;
    bool top_level = false;  // a statement of the module body itself
    std::vector<ClassMethodRow> methods;

    friend bool operator==(const ClassDeclarationRow&, const ClassDeclarationRow&) = default;
};

using ClassDeclarationRows = std::vector<ClassDeclarationRow>;

}  // namespace tovra::facts::families::class_declaration
