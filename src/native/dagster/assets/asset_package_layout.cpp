/*
 * Checks names and neighbours of asset files: two file names are reported outright, and an
 * assets.py needs a main.py in its own folder unless it is factory-backed.
 */
#include <algorithm>
#include <string>

#include "native/dagster/assets/asset_package_layout.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "native/dagster/shared/program_facts.hpp"

namespace tovra::native::dagster::assets {

RuleStatus asset_package_layout(const RuleCall& call, Findings& findings) {
    const auto name = shared::file_name(call.context);
    if (!name) {
        return {};
    }
    // Returning here keeps it to one finding for the file.
    if (*name == "pipeline_assets.py" || *name == "pipeline_constants.py") {
        findings.push_back(shared::path_fault(call.code));
        return {};
    }
    if (*name != "assets.py" ||
        shared::factory_backed_assets(call.program, shared::SourceLines(call.program))) {
        return {};
    }
    const std::string_view path = call.context.path;
    const std::size_t slash = path.rfind('/');
    // "defs/assets/a/assets.py" gives "defs/assets/a/main.py"; a path without a slash gives
    // "main.py".
    const std::string main = slash == std::string_view::npos
                                 ? std::string("main.py")
                                 : std::string(path.substr(0, slash)) + "/main.py";
    const auto& modules = call.plane.modules;
    // The whole path must match, so a main.py in another folder does not count.
    if (std::none_of(modules.begin(), modules.end(),
                     [&](const auto& module) { return module.path == main; })) {
        findings.push_back(shared::path_fault(call.code));
    }
    return {};
}

}  // namespace tovra::native::dagster::assets
