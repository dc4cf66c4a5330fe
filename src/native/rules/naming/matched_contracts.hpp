#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "facts/families/contract/models.hpp"
#include "native/rules/engine/rule_context.hpp"
#include "native/rules/naming/contract_behavior.hpp"
#include "native/rules/naming/fnmatchcase.hpp"
#include "platform/result/result.hpp"

namespace tovra::native::rules::naming {

// A contract that applies to a function: its glob (borrowed from the context) and behaviour.
struct ContractMatch {
    std::string_view glob;
    ContractBehavior behavior;
};

// A contract with an accepted behaviour, its glob compiled.
struct CompiledContract {
    std::string_view glob;
    ContractBehavior behavior;
    CompiledGlob pattern;
};

// The contracts whose texts name a behaviour, in the context's order, their globs compiled.
std::vector<CompiledContract> compiled_contracts(
    std::span<const engine::NamingContract> contracts);

// The contracts whose glob matches the function's name, contracts with texts that name no
// behaviour left out, ordered by glob bytes (equal globs keep the context's order).
std::vector<ContractMatch> matched_contracts(std::string_view function_name,
                                             std::span<const engine::NamingContract> contracts);

// The same for a name given as scalar values, against contracts compiled beforehand.
std::vector<ContractMatch> matched_contracts(std::u32string_view function_name,
                                             std::span<const CompiledContract> contracts);

// A function whose contracts agree on one behaviour.
struct MatchedContract {
    const facts::families::contract::FunctionContractRow* row;
    ContractBehavior behavior;
};

// The functions bound by a contract, in row order; or the error that names the first function
// whose contracts promise different behaviours, with the file's path.
platform::result::Result<std::vector<MatchedContract>, std::string> resolve_contracts(
    const facts::families::contract::FunctionContractRows& rows,
    std::span<const engine::NamingContract> contracts, std::string_view path);

}  // namespace tovra::native::rules::naming
