/*
 * Reports the complex comprehensions listed in the control-flow facts, but only when the context's
 * scope is "tooling"; other scopes leave the findings untouched.
 */
#include "native/rules/hygiene/tooling_comprehensions.hpp"

namespace tovra::native::rules::hygiene {

engine::RuleStatus tooling_comprehensions(const engine::RuleCall& call,
                                          engine::Findings& findings) {
    if (call.context.scope == "tooling") {
        engine::append_location_faults(
            call.code, call.program.control_flow_rows().complex_comprehensions, findings);
    }
    return {};
}

}  // namespace tovra::native::rules::hygiene
