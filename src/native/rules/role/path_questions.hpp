#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "native/rules/engine/project_query.hpp"
#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::rules::role {

// The text without a final ".py"; text that does not end with it is kept whole.
std::string_view without_py_suffix(std::string_view text);

// Whether the directory of the file, at module part `index`, is a package below the scope root:
// ("package_anchor", <scope root>/<parts 0..index>, <the file's path>). The scope root is the
// file's path without as many trailing segments as the file has module parts.
engine::NativeProjectQuery package_anchor_query(const engine::NativeRuleContext& context,
                                                std::size_t index);

// Whether a package directory stands where the entry module's name points:
// ("is_dir", <the file's path without ".py">, "").
engine::NativeProjectQuery entry_directory_query(const engine::NativeRuleContext& context);

// The project's answer about its custom rules' test cases.
engine::NativeProjectQuery custom_rule_coverage_query();

// A question's answer read as a truth: true only for the single answer "true".
bool observed_bool(const engine::NativeRuleContext& context,
                   const engine::NativeProjectQuery& query);

}  // namespace tovra::native::rules::role
