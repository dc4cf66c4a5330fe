#include "native/rules/naming/matched_contracts.hpp"

#include <algorithm>

#include "native/rules/naming/fnmatchcase.hpp"

namespace tovra::native::rules::naming {
namespace {

using platform::result::failure;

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

std::vector<ContractMatch> matched_contracts(std::string_view function_name,
                                             std::span<const engine::NamingContract> contracts) {
    std::vector<ContractMatch> matches;
    for (const engine::NamingContract& contract : contracts) {
        const auto behavior = behavior_of_text(contract.behaviour);
        if (behavior && fnmatchcase(function_name, contract.glob)) {
            matches.push_back({contract.glob, *behavior});
        }
    }
    std::stable_sort(
        matches.begin(), matches.end(),
        [](const ContractMatch& a, const ContractMatch& b) { return a.glob < b.glob; });
    return matches;
}

platform::result::Result<std::vector<MatchedContract>, std::string> resolve_contracts(
    const facts::families::contract::FunctionContractRows& rows,
    std::span<const engine::NamingContract> contracts, std::string_view path) {
    std::vector<MatchedContract> bound;
    for (const auto& row : rows) {
        const std::vector<ContractMatch> matches = matched_contracts(row.name, contracts);
        if (matches.empty()) {
            continue;
        }
        if (!agree(matches)) {
            return failure(conflict_message(row.name, path, matches));
        }
        bound.push_back({&row, matches.front().behavior});
    }
    return bound;
}

}  // namespace tovra::native::rules::naming
