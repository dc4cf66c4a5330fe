/*
 * Compiles naming contracts and binds function rows to the one behaviour their matching contracts
 * agree on. resolve_contracts compiles the globs once, screens each name on its raw bytes, decodes
 * and matches the names that pass, and stops at the first conflict. The results borrow glob texts
 * and point at rows, so the contracts and rows passed in must outlive them.
 */
#include "native/rules/naming/matched_contracts.hpp"

#include <algorithm>

namespace tovra::native::rules::naming {
namespace {

using platform::result::failure;

// Every match is compared with the first. An empty list counts as agreement, so the caller must
// rule it out before it reads front().
bool agree(const std::vector<ContractMatch>& matches) {
    return std::all_of(matches.begin(), matches.end(), [&](const ContractMatch& match) {
        return match.behavior == matches.front().behavior;
    });
}

std::string conflict_message(std::string_view function_name, std::string_view path,
                             const std::vector<ContractMatch>& matches) {
    std::string listed;
    for (const ContractMatch& match : matches) {
        if (!listed.empty()) {
            listed += ", ";
        }
        listed += "'" + std::string(match.glob) + "' (" +
                  std::string(behavior_text(match.behavior)) + ")";
    }
    return "Conflicting contracts for function '" + std::string(function_name) + "' at " +
           std::string(path) + ": " + listed + ".";
}

}  // namespace

std::vector<CompiledContract> compiled_contracts(
    std::span<const engine::NamingContract> contracts) {
    std::vector<CompiledContract> compiled;
    for (const engine::NamingContract& contract : contracts) {
        // A contract whose text names no behaviour is dropped without an error, so it can neither
        // bind a function nor cause a conflict.
        if (const auto behavior = behavior_of_text(contract.behaviour)) {
            compiled.push_back({contract.glob, *behavior, CompiledGlob(contract.glob)});
        }
    }
    return compiled;
}

std::vector<ContractMatch> matched_contracts(std::u32string_view function_name,
                                             std::span<const CompiledContract> contracts) {
    std::vector<ContractMatch> matches;
    for (const CompiledContract& contract : contracts) {
        if (contract.pattern.matches(function_name)) {
            matches.push_back({contract.glob, contract.behavior});
        }
    }
    // This order fixes how a conflict message lists the globs: when `is_*` and `*_ok` both match,
    // `*_ok` comes first because `*` is a lower byte than `i`.
    std::stable_sort(
        matches.begin(), matches.end(),
        [](const ContractMatch& a, const ContractMatch& b) { return a.glob < b.glob; });
    return matches;
}

std::vector<ContractMatch> matched_contracts(std::string_view function_name,
                                             std::span<const engine::NamingContract> contracts) {
    return matched_contracts(scalar_values(function_name), compiled_contracts(contracts));
}

platform::result::Result<std::vector<MatchedContract>, std::string> resolve_contracts(
    const facts::families::contract::FunctionContractRows& rows,
    std::span<const engine::NamingContract> contracts, std::string_view path) {
    const std::vector<CompiledContract> compiled = compiled_contracts(contracts);
    std::vector<MatchedContract> bound;
    if (compiled.empty()) {
        return bound;
    }
    // Only a false answer is conclusive. A glob that starts with `*` has an empty prefix and lets
    // every name through to the full match.
    const auto may_match = [&](std::string_view name) {
        return std::any_of(compiled.begin(), compiled.end(), [&](const CompiledContract& contract) {
            return contract.pattern.may_match(name);
        });
    };
    for (const auto& row : rows) {
        if (!may_match(row.name)) {
            continue;
        }
        const std::vector<ContractMatch> matches =
            matched_contracts(scalar_values(row.name), compiled);
        if (matches.empty()) {
            continue;
        }
        if (!agree(matches)) {
            // The error replaces the whole result, so functions bound by earlier rows are
            // discarded with it.
            return failure(conflict_message(row.name, path, matches));
        }
        // Any match could supply the behaviour here, since agree has shown them equal.
        bound.push_back({&row, matches.front().behavior});
    }
    return bound;
}

}  // namespace tovra::native::rules::naming
