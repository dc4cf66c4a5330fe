#pragma once

#include "facts/families/project/models.hpp"
#include "native/rules/engine/project_query.hpp"
#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::shape {

// TFS101, when the context enables module-level metrics: calls made as statements of their own
// whose result is meaningful. A call of a function of the module is judged by that function's
// return annotation; a call of an imported function by the answer to its "module_function"
// question, meaningful when the answer is the single text "meaningful". Position findings.
engine::RuleStatus discarded_project_results(const engine::RuleCall& call,
                                             engine::Findings& findings);

// The question about the function that a qualified discarded call calls: ("module_function",
// the qualifier, the callee). Questions are planned with the same form, so they meet the answers.
engine::NativeProjectQuery module_function_query(
    const facts::families::project::DiscardedCallRow& discarded);

}  // namespace tovra::native::rules::shape
