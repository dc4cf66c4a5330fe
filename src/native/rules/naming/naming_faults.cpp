/*
 * Checks the functions bound by naming contracts against the behaviour that one rule code stands
 * for. naming_faults turns the code into a behaviour, takes the resolved contracts from the call's
 * memo or builds them there, and hands the functions bound to that behaviour to broken_contract.
 * The helpers before it word the message and a remediation that follows the function's name
 * prefix. Resolution covers all behaviours at once, so a conflict fails the call even when it does
 * not involve the code asked for.
 */
#include "native/rules/naming/naming_faults.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "native/rules/naming/matched_contracts.hpp"

namespace tovra::native::rules::naming {
namespace {

using facts::families::contract::FunctionContractRow;
using platform::result::failure;

bool is_one_of(std::string_view category, std::initializer_list<std::string_view> categories) {
    for (std::string_view listed : categories) {
        if (listed == category) {
            return true;
        }
    }
    return false;
}

// The name suggested to a predicate-named function that returns something else.
std::string predicate_suggestion(std::string_view name) {
    // Only the prefix's length is used, so each call must pass a prefix the name is already known
    // to start with.
    const auto rest = [&](std::string_view prefix) {
        return std::string(name.substr(prefix.size()));
    };
    if (name.starts_with("has_")) {
        return "count_" + rest("has_");
    }
    if (name.starts_with("can_")) {
        // For example, can_merge becomes "explain_merge or merge_reason".
        return "explain_" + rest("can_") + " or " + rest("can_") + "_reason";
    }
    if (name.starts_with("supports_")) {
        return "supported_" + rest("supports_") + " or capabilities";
    }
    // Names without a known prefix are kept whole, so is_ready and ready both give "read_ready or
    // current_ready".
    const std::string subject = name.starts_with("is_") ? rest("is_") : std::string(name);
    return "read_" + subject + " or current_" + subject;
}

// Only the get_ prefix has advice of its own; every other name receives the text about conversions
// and side effects.
std::string value_remediation(std::string_view name) {
    if (name.starts_with("get_")) {
        return "Return the queried value (including an optional value when absence is valid), or "
               "rename a command for its action, such as initialize_cache, populate_cache, or "
               "update_cache.";
    }
    return "Return the converted representation, or rename a side-effecting operation to "
           "describe its destination, such as write_json or export_json.";
}

std::string iterator_remediation(std::string_view name) {
    if (name.starts_with("iter_")) {
        // Five is the length of "iter_": iter_rows leads to collect_rows, while a name without the
        // prefix, such as rows, gives the same suggestion unchanged.
        name.remove_prefix(5);
    }
    return "Return an iterator or generator, or rename an eager collection function with a name "
           "such as collect_" +
           std::string(name) + ".";
}

// A row without annotation text is quoted in messages as declaring 'missing'.
std::string declared(const FunctionContractRow& row) {
    return row.annotation_text.value_or("missing");
}

std::string uses_name(const FunctionContractRow& row, std::string_view kind) {
    return "function '" + std::string(row.name) + "' uses " + std::string(kind) + " name";
}

std::string declares(const FunctionContractRow& row, std::string_view kind) {
    return uses_name(row, kind) + " but declares '" + declared(row) + "'";
}

// The empty fourth field is the path, which custom_rule_coverage fills with the rule's own;
// findings made here carry only a line and a column.
engine::NativeFaultRow fault(std::string_view code, std::string message, std::string remediation,
                             std::uint32_t line, std::uint32_t column) {
    return {
        std::string(code), std::move(message), std::move(remediation), std::nullopt, line, column};
}

// The finding of a function that breaks its contract's behaviour, or none when it keeps it.
std::optional<engine::NativeFaultRow> broken_contract(std::string_view code,
                                                      ContractBehavior behavior,
                                                      const FunctionContractRow& row) {
    const std::string_view category = row.category;
    switch (behavior) {
        case ContractBehavior::no_return:
            // This case looks at the recorded return and not at the annotation's category. Its
            // finding points at that return, while the other cases point at the row's own
            // position.
            if (!row.value_return) {
                return std::nullopt;
            }
            return fault(code, uses_name(row, "a no-return") + " but returns a meaningful value",
                         "Remove the meaningful return and raise on invalid input, or rename the "
                         "value-producing function as a query such as is_valid or "
                         "get_validation_result.",
                         row.value_return->line, row.value_return->column);
        case ContractBehavior::returns_bool:
            // The category "missing" passes, so this code reports a function only when its
            // category is a known one other than the three predicate kinds.
            if (is_one_of(category, {"bool", "type-guard", "type-is", "missing"})) {
                return std::nullopt;
            }
            return fault(code, declares(row, "a predicate"),
                         "Return bool (or TypeGuard/TypeIs), or rename the function to describe "
                         "the value it returns, such as " +
                             predicate_suggestion(row.name) + ".",
                         row.line, row.column);
        case ContractBehavior::returns_value:
            // Only the category "none" breaks this promise; any other, "missing" included, is
            // accepted.
            if (category != "none") {
                return std::nullopt;
            }
            return fault(code, declares(row, "a value-producing"), value_remediation(row.name),
                         row.line, row.column);
        case ContractBehavior::returns_iterator:
            // A yield settles the matter whatever the category says; the category is consulted
            // only for functions that do not yield.
            if (row.yields || is_one_of(category, {"missing", "iterator", "generator",
                                                   "async-iterator", "async-generator"})) {
                return std::nullopt;
            }
            return fault(code, declares(row, "an iterator"), iterator_remediation(row.name),
                         row.line, row.column);
    }
    // Each enumerator's case returns, so this is reached only by a value outside the enumeration.
    return std::nullopt;
}

// The module's functions bound by a contract, or the conflict that fails the request: worked out
// once per request and shared by the four codes.
struct ResolvedContracts {
    // Keeping the whole result, error included, lets a conflict be remembered like a success, so
    // later codes report the same failure without matching again.
    platform::result::Result<std::vector<MatchedContract>, std::string> bound;
};

}  // namespace

engine::RuleStatus naming_faults(const engine::RuleCall& call, engine::Findings& findings) {
    const std::optional<ContractBehavior> behavior = behavior_of_code(call.code);
    const auto& rows = call.program.contract_rows();
    // An unknown code or a module without rows succeeds with no findings, before any contract is
    // compiled.
    if (!behavior || rows.empty()) {
        return {};
    }
    // The builder must not depend on call.code, because its result serves all four codes. It holds
    // pointers into the contract rows, so those must stay in place as long as the memo is used.
    const auto& resolved = call.memo.get_or_build<ResolvedContracts>([&] {
        return ResolvedContracts{
            resolve_contracts(rows, call.context.naming_contracts, call.context.path)};
    });
    if (!resolved.bound) {
        return failure(resolved.bound.error());
    }
    for (const MatchedContract& matched : resolved.bound.value()) {
        // Functions bound to another behaviour are left to the call for that behaviour's code.
        if (matched.behavior != *behavior) {
            continue;
        }
        if (auto finding = broken_contract(call.code, *behavior, *matched.row)) {
            findings.push_back(std::move(*finding));
        }
    }
    return {};
}

}  // namespace tovra::native::rules::naming
