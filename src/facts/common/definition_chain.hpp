#pragma once

#include "facts/common/definition_identity.hpp"
#include "facts/common/row_list.hpp"
#include "facts/common/row_ref.hpp"

namespace tovra::facts::common {

// One definition of a module, kept in the module's table of definitions (EnclosingDefinitions).
using DefinitionRef = RowRef<DefinitionIdentityRow>;

// The classes, or the functions, around a node, nearest first: a run of rows in the module's
// table of definitions, shared by every row that stands in the same place.
using DefinitionChain = RowList<DefinitionIdentityRow>;

}  // namespace tovra::facts::common
