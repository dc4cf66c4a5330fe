/*
 * Decides for each discarded call whether its result matters, and reports the position of those
 * where it does. A qualified call is settled by an observation of the context, an unqualified one
 * by the module's own function rows.
 */
#include "native/rules/shape/project_results.hpp"

#include <algorithm>
#include <span>
#include <string>

namespace tovra::native::rules::shape {
namespace {

using facts::families::project::DiscardedCallRow;
using facts::families::project::ProjectRows;

// No answer at all gives false, as do two or more answers, even if one of them is "meaningful".
bool is_meaningful_answer(std::span<const std::string> answers) {
    return answers.size() == 1 && answers.front() == "meaningful";
}

bool has_meaningful_result(const engine::RuleCall& call, const ProjectRows& project,
                           const DiscardedCallRow& discarded) {
    if (discarded.qualifier) {
        return is_meaningful_answer(call.context.observation(module_function_query(discarded)));
    }
    // One matching row is enough: if a name has two rows and only one has a meaningful result, the
    // call is reported.
    return std::any_of(project.functions.begin(), project.functions.end(), [&](const auto& f) {
        return f.name == discarded.callee && f.meaningful_result;
    });
}

}  // namespace

engine::NativeProjectQuery module_function_query(const DiscardedCallRow& discarded) {
    return {"module_function", discarded.qualifier.value_or(""), discarded.callee};
}

engine::RuleStatus discarded_project_results(const engine::RuleCall& call,
                                             engine::Findings& findings) {
    if (!call.context.main_metrics_enabled) {
        return {};
    }
    const ProjectRows& project = call.program.project_rows();
    for (const DiscardedCallRow& discarded : project.discarded_calls) {
        if (has_meaningful_result(call, project, discarded)) {
            findings.push_back(engine::location_fault(call.code, discarded.line, discarded.column));
        }
    }
    return {};
}

}  // namespace tovra::native::rules::shape
