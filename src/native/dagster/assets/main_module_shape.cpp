#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "native/dagster/assets/asset_rules.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "native/dagster/shared/program_facts.hpp"

namespace tovra::native::dagster::assets {
namespace {

using shared::FunctionMetricRow;

// What main may be annotated to return: text found anywhere in its signature.
constexpr std::string_view kMainReturns[] = {"MaterializeResult", "Iterator[", "Generator[",
                                             "NoReturn", "Never"};

// The path of the `assets.py` beside the `main.py` at the path.
std::string sibling_assets(std::string_view path) {
    while (path.ends_with("main.py")) {
        path.remove_suffix(std::string_view("main.py").size());
    }
    return std::string(path) + "assets.py";
}

bool returns_materialisation(const shared::SourceLines& lines, const FunctionMetricRow& main) {
    const std::string signature = shared::signature_source(lines, main.line);
    return std::any_of(std::begin(kMainReturns), std::end(kMainReturns), [&](std::string_view text) {
        return signature.find(text) != std::string::npos;
    });
}

// The lines of the module-level functions, sorted.
std::vector<std::uint32_t> sorted_lines(const std::vector<const FunctionMetricRow*>& functions) {
    std::vector<std::uint32_t> lines;
    lines.reserve(functions.size());
    for (const FunctionMetricRow* function : functions) {
        lines.push_back(function->line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Every function defined inside main: rows below main's line, not on the line of a module-level
// function, whose "def <name>" occurs in main's text.
void report_inner_functions(const RuleCall& call, const shared::SourceLines& lines,
                            const FunctionMetricRow& main,
                            const std::vector<std::uint32_t>& top_level_lines,
                            Findings& findings) {
    const std::string body = shared::function_source(lines, main.line);
    for (const FunctionMetricRow& function : call.program.function_rows().rows) {
        if (function.line <= main.line ||
            std::binary_search(top_level_lines.begin(), top_level_lines.end(), function.line)) {
            continue;
        }
        if (body.find("def " + function.name) != std::string::npos) {
            findings.push_back(
                rules::engine::location_fault(call.code, function.line, function.column));
        }
    }
}

}  // namespace

RuleStatus main_module_shape(const RuleCall& call, Findings& findings) {
    if (!shared::file_name_is(call.context, "main.py")) {
        return {};
    }
    const std::string assets = sibling_assets(call.context.path);
    const auto& modules = call.plane.modules;
    if (std::none_of(modules.begin(), modules.end(),
                     [&](const auto& module) { return module.path == assets; })) {
        return {};
    }
    for (const auto& statement : call.program.declaration_rows().statements) {
        if (!statement.is_import && statement.function_name != "main" &&
            !statement.is_string_expression) {
            findings.push_back(
                rules::engine::location_fault(call.code, statement.line, statement.column));
        }
    }
    const auto top_level = shared::top_level_functions(call.program);
    std::vector<const FunctionMetricRow*> mains;
    std::copy_if(top_level.begin(), top_level.end(), std::back_inserter(mains),
                 [](const FunctionMetricRow* function) { return function->name == "main"; });
    if (mains.size() != 1) {
        findings.push_back(shared::path_fault(call.code));
    }
    const shared::SourceLines lines(call.program);
    const std::vector<std::uint32_t> top_level_lines = sorted_lines(top_level);
    for (const FunctionMetricRow* main : mains) {
        if (!returns_materialisation(lines, *main)) {
            findings.push_back(rules::engine::location_fault(call.code, main->line, main->column));
        }
        report_inner_functions(call, lines, *main, top_level_lines, findings);
    }
    return {};
}

}  // namespace tovra::native::dagster::assets
