/*
 * Judges the layout of an `assets.py` in one of two ways. If the module is backed by a factory,
 * its top-level statements alone decide and the function checks are skipped. Otherwise the
 * top-level functions are counted, and the single public one is tested for an asset role.
 */
#include <algorithm>
#include <string>

#include "native/dagster/assets/assets_module_shape.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "native/dagster/shared/program_facts.hpp"

namespace tovra::native::dagster::assets {
namespace {

using shared::FunctionMetricRow;

// A factory-backed module: every top-level statement but imports and the "assets" assignment.
void report_factory_statements(const RuleCall& call, Findings& findings) {
    for (const auto& statement : call.program.declaration_rows().statements) {
        const auto& names = statement.names;
        // A statement with an empty name list is reported as well, unless it is an import.
        if (!statement.is_import &&
            std::find(names.begin(), names.end(), "assets") == names.end()) {
            findings.push_back(
                rules::engine::location_fault(call.code, statement.line, statement.column));
        }
    }
}

// A public function without an asset decorator that defines an asset callback in its body.
bool defines_asset_callback(const RuleCall& call, const shared::SourceLines& lines,
                            const FunctionMetricRow& function) {
    const std::string body = shared::function_source(lines, function.line);
    const auto callbacks = shared::asset_callbacks(call.program, lines);
    return std::any_of(callbacks.begin(), callbacks.end(), [&](const FunctionMetricRow* callback) {
        // Standing below the function's line is not enough, since a later sibling would qualify
        // too, so the text of the callback's definition must also occur in the function's own
        // source.
        return callback->line > function.line &&
               body.find("def " + callback->name) != std::string::npos;
    });
}

}  // namespace

RuleStatus assets_module_shape(const RuleCall& call, Findings& findings) {
    if (!shared::file_name_is(call.context, "assets.py")) {
        return {};
    }
    const shared::SourceLines lines(call.program);
    if (shared::factory_backed_assets(call.program, lines)) {
        report_factory_statements(call, findings);
        return {};
    }
    const FunctionMetricRow* public_function = nullptr;
    std::size_t public_count = 0;
    for (const FunctionMetricRow* function : shared::top_level_functions(call.program)) {
        if (function->name.starts_with('_')) {
            findings.push_back(
                rules::engine::location_fault(call.code, function->line, function->column));
        } else {
            public_function = function;
            ++public_count;
        }
    }
    // Private functions do not count here. Zero or several public ones give a single fault on the
    // path, and the return keeps the code below from dereferencing a null public_function.
    if (public_count != 1) {
        findings.push_back(shared::path_fault(call.code));
        return {};
    }
    // The decorator test comes first, so the source of the function is only searched when no asset
    // decorator is found.
    if (!shared::has_decorator(lines, public_function->line, shared::kAssetDecorators) &&
        !defines_asset_callback(call, lines, *public_function)) {
        findings.push_back(rules::engine::location_fault(call.code, public_function->line,
                                                         public_function->column));
    }
    return {};
}

}  // namespace tovra::native::dagster::assets
