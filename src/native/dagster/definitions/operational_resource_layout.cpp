/*
 * Checks where a Python module sits in defs/resources and leaves asset_configs alone. The entry
 * point filters by path, and placed_well then gives one verdict on path and content together, so a
 * module gets at most one fault. Source text is read only for a "resource.py" at its proper depth;
 * the other modules are judged by their names and folders.
 */
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "native/dagster/definitions/operational_resource_layout.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "native/dagster/shared/program_facts.hpp"

namespace tovra::native::dagster::definitions {
namespace {

constexpr std::string_view kResourceModuleStems[] = {"types", "models", "constants",
                                                     "exceptions"};
constexpr std::string_view kResourceHelpersForbiddenStems[] = {
    "types", "models", "resource", "constants", "exceptions", "processing", "definitions"};
constexpr std::string_view kClassesForbiddenStems[] = {
    "types", "models", "classes", "resource", "constants", "exceptions", "definitions"};
constexpr std::string_view kResourceDefinitionsDecorator[] = {"definitions"};

template <std::size_t N>
bool among_stems(std::string_view stem, const std::string_view (&stems)[N]) {
    return std::find(std::begin(stems), std::end(stems), stem) != std::end(stems);
}

// A "resource.py": exactly one module-level definitions function, which passes "resources=".
bool wires_resources(const RuleCall& call) {
    const shared::SourceLines lines(call.program);
    const shared::FunctionMetricRow* wiring = nullptr;
    std::size_t count = 0;
    for (const shared::FunctionMetricRow* function : shared::top_level_functions(call.program)) {
        if (shared::has_decorator(lines, function->line, kResourceDefinitionsDecorator)) {
            wiring = function;
            ++count;
        }
    }
    // The count is tested first: with no match `wiring` is still null and must not be read, and
    // with two it would point at the last one found.
    return count == 1 &&
           shared::function_source(lines, wiring->line).find("resources=") != std::string::npos;
}

bool placed_well(const RuleCall& call) {
    const auto& parts = call.context.module_parts;
    const std::size_t n = parts.size();
    const std::string_view name = parts.back();
    const std::string_view stem = shared::file_stem(name);
    if (name == "__init__.py") {
        // The count covers the whole path: "defs/resources/a/__init__.py" has 4 parts and
        // "defs/resources/a/_helpers/__init__.py" has 5.
        return n == 4 || (n == 5 && (parts[3] == "_classes" || parts[3] == "_helpers"));
    }
    if (n == 4) {
        // The stems listed for this level are the permitted ones, whereas the lists for the two
        // subfolders name what is refused. A new stem is therefore rejected here until it is
        // listed, but accepted there.
        return among_stems(stem, kResourceModuleStems) ||
               (stem == "resource" && wires_resources(call));
    }
    if (n == 5 && parts[3] == "_helpers") {
        return !among_stems(stem, kResourceHelpersForbiddenStems);
    }
    if (n == 5 && parts[3] == "_classes") {
        return !among_stems(stem, kClassesForbiddenStems);
    }
    // Reached by files directly in defs/resources, by those in other subfolders and by those
    // nested more deeply.
    return false;
}

}  // namespace

RuleStatus operational_resource_layout(const RuleCall& call, Findings& findings) {
    const auto& parts = call.context.module_parts;
    if (parts.size() < 2 || parts[0] != "defs" || parts[1] != "resources" ||
        (parts.size() >= 3 && parts[2] == "asset_configs")) {
        return {};
    }
    if (!placed_well(call)) {
        findings.push_back(shared::path_fault(call.code));
    }
    return {};
}

}  // namespace tovra::native::dagster::definitions
