#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::suites {

// The one layout problem of a test file: its rule code and message.
struct LayoutIssue {
    std::string_view code;
    std::string message;

    friend bool operator==(const LayoutIssue&, const LayoutIssue&) = default;
};

// The layout issue of a test file other than "__init__.py" and "conftest.py": too few folders
// (TFT001), a test scope that is not configured (TFT002), folders that mirror no configured root
// (TFT003), no area below the mirrored runtime root (TFT004) or tooling root (TFT007), a runtime
// package that is not configured (TFT005), or a mirrored area that does not exist (TFT006 for a
// runtime root, TFT008 for a tooling root; an unanswered question counts as missing).
std::optional<LayoutIssue> layout_issue(const engine::NativeRuleContext& context);

// The TFT002 message, naming the configured test scopes.
std::string scope_message(std::span<const std::string> scopes);

// TFT001 to TFT008: a finding without position carrying the message of the file's layout issue,
// when the issue has the call's code. TFT001 in "scenario_models.py" instead reports, at each
// top-level statement, whatever is not an import, a string or a dataclass.
engine::RuleStatus layout_faults(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::suites
