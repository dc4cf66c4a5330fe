#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "native/rules/engine/rule_context.hpp"

// Where a request's file stands on disk: its scope root, domain, leaf package and role package,
// built by joining the project root with the configured root and the module parts. A path that
// would not lie at or below the project root (an absolute configured root, a climb with "..")
// is none, so nothing outside the project is ever looked at.
namespace tovra::native::rules::layout_paths {

// The project root joined with the request's own path.
std::optional<std::filesystem::path> requesting_file(const engine::NativeRuleContext& context);

// The project root joined with the root of the first configured root of the request's scope, or
// with an empty component (a trailing separator) when the scope has none.
std::optional<std::filesystem::path> scope_root(const engine::NativeRuleContext& context);

// The scope root joined with the first module part; none without module parts.
std::optional<std::filesystem::path> domain_dir(const engine::NativeRuleContext& context);

// The runtime package the file belongs to, for scope "root" and at least two module parts: the
// domain for files directly in it or in one of its role folders, else the subdomain folder.
std::optional<std::filesystem::path> leaf_dir(const engine::NativeRuleContext& context);

// The scope root joined with the module parts up to the first role folder name among the file's
// folders, when that name is `role`.
std::optional<std::filesystem::path> role_package(const engine::NativeRuleContext& context,
                                                  std::string_view role);

}  // namespace tovra::native::rules::layout_paths
