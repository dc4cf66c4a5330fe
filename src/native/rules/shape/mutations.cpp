/*
 * Reports parameter changes and outer state changes as position findings. The two parameter rules
 * share one loop, which drops exempt rows and then asks a predicate given by the rule; the outer
 * state rule walks its own rows and applies no exemption.
 */
#include "native/rules/shape/mutations.hpp"

#include "facts/families/parameter_mutation/models.hpp"

namespace tovra::native::rules::shape {
namespace {

using facts::families::parameter_mutation::ParameterMutationRow;

bool is_exempt(const ParameterMutationRow& row) {
    return row.is_dunder || row.is_setter;
}

// The predicate sees a row only after the exemption test, so no rule can bring a dunder or setter
// row back through it.
template <class Reported>
void report_mutations(const engine::RuleCall& call, Reported reported, engine::Findings& findings) {
    for (const ParameterMutationRow& row : call.program.parameter_mutation_rows()) {
        if (!is_exempt(row) && reported(row)) {
            findings.push_back(engine::location_fault(call.code, row.line, row.column));
        }
    }
}

}  // namespace

engine::RuleStatus helper_parameter_mutations(const engine::RuleCall& call,
                                              engine::Findings& findings) {
    if (call.context.role == "helpers") {
        report_mutations(
            call, [](const ParameterMutationRow&) { return true; }, findings);
    }
    return {};
}

engine::RuleStatus parameter_mutations(const engine::RuleCall& call, engine::Findings& findings) {
    // In a helpers module, a row that is not returned satisfies this rule and
    // helper_parameter_mutations alike.
    report_mutations(
        call, [](const ParameterMutationRow& row) { return !row.is_returned; }, findings);
    return {};
}

engine::RuleStatus outer_state_mutations(const engine::RuleCall& call, engine::Findings& findings) {
    for (const auto& range : call.program.outer_state_mutation_rows()) {
        findings.push_back(engine::location_fault(call.code, range.start_line, range.start_column));
    }
    return {};
}

}  // namespace tovra::native::rules::shape
