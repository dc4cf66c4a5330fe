/*
 * Runs the catalogue rules selected by a request, one after another, over one program. The options
 * are validated first, then each code is looked up and its rule appends to a shared findings list.
 * The first error stops the run and is passed on as text.
 */
#include "native/catalogue/evaluate_core_rules.hpp"

#include "native/catalogue/detail/option_validation.hpp"
#include "native/catalogue/rule_catalogue.hpp"
#include "native/rules/engine/rule_call.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::native::catalogue {
namespace {

using platform::result::failure;
using rules::engine::Findings;
using rules::engine::NativeProjectPlane;
using rules::engine::NativeRuleContext;
using rules::engine::RequestMemo;
using rules::engine::RuleCall;

}  // namespace

platform::result::Result<void, std::string> evaluate_core_rules_into(
    const facts::program::ProgramHandle& program, std::span<const std::string> codes,
    const NativeRuleContext& context, const NativeProjectPlane& plane, Findings& findings) {
    // Checked before any rule runs, so an option error leaves `findings` as it was.
    if (auto error = detail::option_error(context.options, codes)) {
        return failure(std::move(*error));
    }
    // One memo serves all the rules of this call and ends with it, so nothing in it carries over
    // to another request.
    RequestMemo memo;
    for (const auto& code : codes) {
        platform::interruption::stop_if_requested();  // between the rules of a long call
        const RuleEntry* entry = find_rule(code);
        if (entry == nullptr) {
            continue;
        }
        const RuleCall call{program, code, context, plane, memo};
        // Findings of the rules that ran earlier stay in `findings` when this one fails.
        if (auto status = entry->rule(call, findings); !status) {
            return failure(std::move(status).error());
        }
    }
    return {};
}

CoreRulesResult evaluate_core_rules(const facts::program::ProgramHandle& program,
                                    std::span<const std::string> codes,
                                    const NativeRuleContext& context,
                                    const NativeProjectPlane& plane) {
    Findings findings;
    // On an error the local list is dropped, so no partial findings reach the caller.
    if (auto status = evaluate_core_rules_into(program, codes, context, plane, findings); !status) {
        return failure(std::move(status).error());
    }
    return findings;
}

}  // namespace tovra::native::catalogue
