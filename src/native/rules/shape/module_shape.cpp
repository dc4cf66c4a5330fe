/*
 * Turns rows the program already holds into position findings. Complex comprehensions are passed
 * on as they stand for any role, while dataclass rows are filtered one by one and only when the
 * context's role is "models".
 */
#include "native/rules/shape/module_shape.hpp"

namespace tovra::native::rules::shape {

engine::RuleStatus complex_comprehensions(const engine::RuleCall& call,
                                          engine::Findings& findings) {
    engine::append_location_faults(
        call.code, call.program.control_flow_rows().complex_comprehensions, findings);
    return {};
}

engine::RuleStatus unfrozen_model_dataclasses(const engine::RuleCall& call,
                                              engine::Findings& findings) {
    if (call.context.role != "models") {
        return {};
    }
    for (const auto& dataclass : call.program.dataclass_rows()) {
        // Both flags count: a dataclass without the plain decorator is skipped even when it is not
        // frozen.
        if (dataclass.plain_decorator && !dataclass.frozen) {
            findings.push_back(engine::location_fault(call.code, dataclass.line, dataclass.column));
        }
    }
    return {};
}

}  // namespace tovra::native::rules::shape
