#pragma once

#include <string_view>
#include <vector>

#include "facts/families/function/models.hpp"
#include "facts/program/program_handle.hpp"
#include "native/dagster/shared/source_lines.hpp"

namespace tovra::native::dagster::shared {

using facts::families::function::FunctionMetricRow;

// The decorators that make a function an asset callback.
inline constexpr std::string_view kAssetDecorators[] = {"asset", "dbt_assets", "multi_asset"};

// The module-level function rows, in module order; an index outside the rows is skipped.
std::vector<const FunctionMetricRow*> top_level_functions(
    const facts::program::ProgramHandle& program);

// Every function row, at any depth and in row order, that carries an asset decorator.
std::vector<const FunctionMetricRow*> asset_callbacks(const facts::program::ProgramHandle& program,
                                                      const SourceLines& lines);

// Whether the module's assets come from a factory call: a top-level statement assigns the name
// "assets" on a line that holds both "AssetsDefinition" and "(".
bool factory_backed_assets(const facts::program::ProgramHandle& program,
                           const SourceLines& lines);

}  // namespace tovra::native::dagster::shared
