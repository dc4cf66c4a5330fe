#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "native/rules/engine/project_query.hpp"
#include "native/rules/engine/rule_context.hpp"

// The questions of the project-layout codes. No rule reads their answers: the layout rules read
// the tree themselves. The questions name, one by one, the file-system facts those findings
// depend on, following the same walks over the tree as it is while planning, so that the front
// end can record what to re-check. Their paths are file-system paths below the project root,
// as text with bytes that are not UTF-8 replaced and backslashes turned into "/".
namespace tovra::native::questions {

// A layout question about a file-system path.
rules::engine::NativeProjectQuery query(std::string_view operation,
                                        const std::filesystem::path& path,
                                        std::string_view argument = {});

// ("glob", directory, "*.py" NUL "true" or "false").
rules::engine::NativeProjectQuery glob_query(const std::filesystem::path& directory,
                                             bool recursive);

// The layout questions of one code, in the order its rule reads the tree: a list (possibly
// empty) for TFR301, TFR302, TFR306, TFR308 and TFR309, nothing for any other code.
std::optional<std::vector<rules::engine::NativeProjectQuery>> project_layout_queries(
    std::string_view code, const rules::engine::NativeRuleContext& context);

}  // namespace tovra::native::questions
