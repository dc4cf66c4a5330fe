#pragma once

#include <optional>
#include <span>

#include "native/rules/engine/project_query.hpp"
#include "native/rules/engine/rule_context.hpp"
#include "native/rules/layer/module_paths.hpp"

namespace tovra::native::rules::layer {

// The first configured root of scope "root" whose folder name is the target's first component;
// none for an empty target.
const engine::ConfiguredRoot* runtime_root(std::span<const engine::ConfiguredRoot> roots,
                                           const ModulePath& target);

// Whether the target is a package: ("exists", "<root parent>/<target>/__init__.py"). None
// without a runtime root.
std::optional<engine::NativeProjectQuery> package_query(
    std::span<const engine::ConfiguredRoot> roots, const ModulePath& target);

// Whether the candidate is a module file: ("is_file", "<root parent>/<candidate>.py"). None
// without a runtime root.
std::optional<engine::NativeProjectQuery> module_file_query(
    std::span<const engine::ConfiguredRoot> roots, const ModulePath& candidate);

// A module of a domain's main/ folder whose name marks it private ("_x", "_", not "__x").
bool is_private_main_entry(const ModulePath& candidate);

// A question's answer read as a truth: true only for the single answer "true".
bool observed_bool(const engine::NativeRuleContext& context,
                   const engine::NativeProjectQuery& query);

}  // namespace tovra::native::rules::layer
