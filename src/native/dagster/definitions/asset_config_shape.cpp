/*
 * Checks the Python modules below defs/resources/asset_configs, first by path and then by content.
 * A path with an "_helpers" folder is judged by its placement alone, exempt stems pass unread, and
 * forbidden stems get one path fault. In the modules that remain, the public top-level classes and
 * the top-level functions decorated "definitions" are counted and matched against each other. Path
 * faults concern the module as a whole, while faults in a class or in the wiring carry a line and
 * column.
 */
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "facts/families/class_declaration/models.hpp"
#include "native/dagster/definitions/asset_config_shape.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "native/dagster/shared/program_facts.hpp"

namespace tovra::native::dagster::definitions {
namespace {

using facts::families::class_declaration::ClassDeclarationRow;

constexpr std::string_view kForbiddenStems[] = {"common",      "config",      "shared", "helpers",
                                                "base_config", "definitions", "utils"};
constexpr std::string_view kFreeStems[] = {"models", "exceptions"};
constexpr std::string_view kHelpersForbiddenStems[] = {"utils", "helpers", "common", "shared"};
constexpr std::string_view kDefinitionsDecorator[] = {"definitions"};

template <std::size_t N>
bool among(std::string_view stem, const std::string_view (&stems)[N]) {
    return std::find(std::begin(stems), std::end(stems), stem) != std::end(stems);
}

// A module below an `_helpers` folder of asset_configs: whether it lies where it may.
bool helper_placed_well(const std::vector<std::string>& parts, std::string_view stem) {
    // The folder must be the direct parent of the file: "_helpers/a.py" passes this test and
    // "_helpers/x/a.py" does not. The caller has already required at least three parts, so the
    // index is in range.
    if (parts[parts.size() - 2] != "_helpers") {
        return false;  // deeper below the folder
    }
    return stem.empty() || (!among(stem, kHelpersForbiddenStems) && !stem.starts_with('_'));
}

// The config class's own name and base checks: no "BaseConfig", and in "pipeline.py" a
// "...PipelineConfig" on ConfigurableResource.
bool config_class_faulty(const ClassDeclarationRow& config, std::string_view stem) {
    if (config.name.find("BaseConfig") != std::string::npos) {
        return true;
    }
    // A base counts only when its entry is exactly "ConfigurableResource", as whole strings are
    // compared.
    return stem == "pipeline" &&
           (!config.name.ends_with("PipelineConfig") ||
            std::find(config.bases.begin(), config.bases.end(), "ConfigurableResource") ==
                config.bases.end());
}

void check_config_classes(const RuleCall& call, std::string_view stem, Findings& findings) {
    std::size_t public_count = 0;
    std::vector<const ClassDeclarationRow*> configs;
    for (const ClassDeclarationRow& row : call.program.class_declaration_rows()) {
        if (!row.top_level || row.name.starts_with('_')) {
            continue;
        }
        // Counts public classes whatever their name, so that a class without the "Config" ending
        // still spoils the count of one.
        ++public_count;
        if (row.name.ends_with("Config")) {
            configs.push_back(&row);
        }
    }
    const shared::SourceLines lines(call.program);
    std::vector<const shared::FunctionMetricRow*> wirings;
    for (const shared::FunctionMetricRow* function : shared::top_level_functions(call.program)) {
        if (shared::has_decorator(lines, function->line, kDefinitionsDecorator)) {
            wirings.push_back(function);
        }
    }
    // One fault covers all wrong counts. A module with the public classes "AConfig" and "Extra"
    // fails here with a public count of 2, although it has just one config class.
    if (public_count != 1 || configs.size() != 1 || wirings.size() != 1) {
        findings.push_back(shared::path_fault(call.code));
    }
    if (configs.empty()) {
        return;
    }
    // Without exactly one wiring function there is no single source to search for the config
    // classes, so only the checks on the classes themselves run.
    if (wirings.size() != 1) {
        for (const ClassDeclarationRow* config : configs) {
            if (config_class_faulty(*config, stem)) {
                findings.push_back(
                    rules::engine::location_fault(call.code, config->line, config->column));
            }
        }
        return;
    }
    const shared::FunctionMetricRow& wiring = *wirings.front();
    const std::string wiring_source = shared::function_source(lines, wiring.line);
    for (const ClassDeclarationRow* config : configs) {
        if (config_class_faulty(*config, stem)) {
            findings.push_back(
                rules::engine::location_fault(call.code, config->line, config->column));
        }
        // The search is textual: "AConfig" counts as wired when the function's source contains
        // "AConfig(". The fault points at the wiring function and not at the class.
        if (wiring_source.find(std::string(config->name) + "(") == std::string::npos) {
            findings.push_back(
                rules::engine::location_fault(call.code, wiring.line, wiring.column));
        }
    }
}

}  // namespace

RuleStatus asset_config_shape(const RuleCall& call, Findings& findings) {
    const auto& parts = call.context.module_parts;
    if (parts.size() < 3 || parts[0] != "defs" || parts[1] != "resources" ||
        parts[2] != "asset_configs" || parts.back() == "__init__.py") {
        return {};
    }
    const std::string_view stem = shared::file_stem(parts.back());
    // Has to precede the stem lists, because helpers follow a list of their own:
    // "_helpers/config.py" passes, while a "config.py" outside such a folder is a fault.
    if (std::find(parts.begin(), parts.end(), "_helpers") != parts.end()) {
        if (!helper_placed_well(parts, stem)) {
            findings.push_back(shared::path_fault(call.code));
        }
        return {};
    }
    if (among(stem, kFreeStems)) {
        return {};
    }
    if (among(stem, kForbiddenStems)) {
        findings.push_back(shared::path_fault(call.code));
        return {};
    }
    check_config_classes(call, stem, findings);
    return {};
}

}  // namespace tovra::native::dagster::definitions
