#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "native/rules/engine/findings.hpp"
#include "native/rules/engine/rule_context.hpp"

// The findings of the project-layout rules: none has a position.
namespace tovra::native::rules::role {

// A finding about the evaluated file: the message, and the request's own path.
engine::NativeFaultRow layout_message_fault(std::string_view code,
                                            const engine::NativeRuleContext& context,
                                            std::string message);

// A finding about another file of the project: its path relative to the project root, absent
// when the file does not lie below it.
engine::NativeFaultRow reported_fault(std::string_view code,
                                      const engine::NativeRuleContext& context,
                                      const std::filesystem::path& path, std::string message,
                                      std::optional<std::string> remediation = std::nullopt);

// The texts as an English list: "a", "a and b", "a, b, and c".
std::string natural_list(std::span<const std::string> texts);

}  // namespace tovra::native::rules::role
