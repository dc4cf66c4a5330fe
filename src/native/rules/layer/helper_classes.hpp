#pragma once

#include <string_view>

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::layer {

// "_" followed by an upper-case character: a class a module keeps to itself.
bool is_private_class_name(std::string_view name);

// TFL110: private classes taken out of _helpers modules, at the import that names them or at
// the attribute access through a name bound to such a module.
engine::RuleStatus private_helper_classes(const engine::RuleCall& call,
                                          engine::Findings& findings);

}  // namespace tovra::native::rules::layer
