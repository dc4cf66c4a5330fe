#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/rules/engine/project_query.hpp"

namespace tovra::native::rules::engine {

// A function-name contract: functions whose names match the glob must behave as named.
struct NamingContract {
    std::string glob;
    std::string behaviour;

    friend bool operator==(const NamingContract&, const NamingContract&) = default;
};

// A configured scope and the root folder of its files.
struct ConfiguredRoot {
    std::string scope;
    std::string path;

    friend bool operator==(const ConfiguredRoot&, const ConfiguredRoot&) = default;
};

// A rule the project defines itself, and where it is declared.
struct CustomRule {
    std::string rule_id;
    std::array<std::string, 2> texts;  // the front end's own; no rule reads them
    std::string path;
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    friend bool operator==(const CustomRule&, const CustomRule&) = default;
};

// Maps with ordered keys, so that every walk over them visits the same order each time.
using Thresholds = std::map<std::string, std::uint32_t, std::less<>>;
// The answers to a file's project questions, by question key.
using Observations = std::map<std::string, std::vector<std::string>, std::less<>>;
// Per-rule options: rule code, then option name, to the option's text.
using RuleOptions =
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

// Everything a rule knows about the file under evaluation besides its program. Each evaluation
// owns its copy, so rules may borrow from it while they run.
struct NativeRuleContext {
    std::string scope;  // "root", "test", "tooling" or another configured scope name
    std::optional<std::string> role;
    Thresholds thresholds;
    std::string path;  // as the front end names the file
    std::vector<NamingContract> naming_contracts;
    std::vector<std::string> module_parts;  // below the scope root; the file name last
    std::string package;                    // import name of the runtime package
    std::vector<std::string> tooling_packages;
    std::vector<ConfiguredRoot> configured_roots;
    std::vector<std::string> test_scopes;
    Observations observations;
    std::vector<CustomRule> custom_rules;
    std::string project_root;
    RuleOptions options;
    bool main_metrics_enabled = false;
    bool entry_rules_enabled = false;

    // The text of a rule's option, or nothing when the rule or the option is not there.
    std::optional<std::string_view> option(std::string_view code, std::string_view name) const;

    // The answers to the question; an unanswered question has none.
    std::span<const std::string> observation(const NativeProjectQuery& query) const;

    friend bool operator==(const NativeRuleContext&, const NativeRuleContext&) = default;
};

// A truth-valued answer: true exactly when it is the single text "true".
bool is_true_answer(std::span<const std::string> answers) noexcept;

}  // namespace tovra::native::rules::engine
