/*
 * Reports the import-time calls listed in the declaration facts, one location fault per element
 * under the call's code.
 */
#include "native/rules/hygiene/import_time_calls.hpp"

namespace tovra::native::rules::hygiene {

engine::RuleStatus import_time_calls(const engine::RuleCall& call, engine::Findings& findings) {
    engine::append_location_faults(call.code, call.program.declaration_rows().import_time_calls,
                                   findings);
    return {};
}

}  // namespace tovra::native::rules::hygiene
