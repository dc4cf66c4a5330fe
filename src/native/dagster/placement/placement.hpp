#pragma once

#include <string_view>

#include "native/rules/engine/rule_call.hpp"
#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::dagster::placement {

// Whether the file is the private alias file of a role below a role package:
// defs/<jobs|schedules|sensors>/<name>/_<role>.py, exactly four parts.
bool private_alias(const rules::engine::NativeRuleContext& context, std::string_view role);

// Where a runtime module may declare its models, exceptions and types. A module of the role
// itself is free; a role package's alias file may hold imports and the accepted statements only,
// each other top-level statement a finding; any other module gets a finding at each declaration.
//
// TPDG016: model classes (role "models", alias file _models.py).
rules::engine::RuleStatus model_placement(const rules::engine::RuleCall& call,
                                          rules::engine::Findings& findings);
// TPDG017: exception classes at any depth (role "exceptions", alias file _exceptions.py).
rules::engine::RuleStatus exception_placement(const rules::engine::RuleCall& call,
                                              rules::engine::Findings& findings);
// TPDG025: type classes, type aliases and NewType declarations, public or private (role "types",
// alias file _types.py, which also accepts `type` statements and TYPE_CHECKING import blocks).
rules::engine::RuleStatus type_placement(const rules::engine::RuleCall& call,
                                         rules::engine::Findings& findings);

}  // namespace tovra::native::dagster::placement
