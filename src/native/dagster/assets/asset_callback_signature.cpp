/*
 * Reports each callback of an assets.py whose sole positional parameter is not named "context",
 * using a signature index built over the same source lines.
 */
#include "native/dagster/assets/asset_callback_signature.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "native/dagster/shared/program_facts.hpp"

namespace tovra::native::dagster::assets {

RuleStatus asset_callback_signature(const RuleCall& call, Findings& findings) {
    if (!shared::file_name_is(call.context, "assets.py")) {
        return {};
    }
    const shared::SourceLines lines(call.program);
    shared::SignatureIndex signatures(lines);
    for (const shared::FunctionMetricRow* callback : shared::asset_callbacks(call.program, lines)) {
        // The lookup key is the callback's definition line, which also places the finding.
        if (signatures.sole_positional_parameter(callback->line) != "context") {
            findings.push_back(
                rules::engine::location_fault(call.code, callback->line, callback->column));
        }
    }
    return {};
}

}  // namespace tovra::native::dagster::assets
