#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::boundaries {

// TPDG019: a runtime module below a "_classes" folder holds private classes only: a finding at
// each top-level statement that is not an import, a TYPE_CHECKING import block, a bare string
// or a class whose name begins with "_".
rules::engine::RuleStatus private_classes_shape(const rules::engine::RuleCall& call,
                                                rules::engine::Findings& findings);

}  // namespace tovra::native::dagster::boundaries
