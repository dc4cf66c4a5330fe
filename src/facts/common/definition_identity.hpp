#pragma once

#include <cstdint>
#include <string_view>

#include "facts/positions/line_locator.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::common {

// A class or function definition: its name and where it starts (a decorated definition at its
// `def`, `async` or `class` keyword). The name is a view into the parse (or whatever text the row
// was made from), which outlives the row.
struct DefinitionIdentityRow {
    std::string_view name;
    std::uint32_t line = 1;
    std::uint32_t column = 0;

    friend bool operator==(const DefinitionIdentityRow&, const DefinitionIdentityRow&) = default;
};

DefinitionIdentityRow definition_identity(const platform::python_syntax::FunctionDef& function,
                                          const positions::LineLocator& lines,
                                          std::string_view source);
DefinitionIdentityRow definition_identity(const platform::python_syntax::ClassDef& definition,
                                          const positions::LineLocator& lines,
                                          std::string_view source);

}  // namespace tovra::facts::common
