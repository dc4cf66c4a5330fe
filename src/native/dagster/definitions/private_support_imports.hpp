#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::definitions {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG011: from-imports of another role package's private support.
RuleStatus private_support_imports(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::definitions
