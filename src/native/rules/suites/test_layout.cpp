/*
 * Judges where a test file sits by comparing its module parts (scope folder, further folders, then
 * the file itself) with the configured scopes and roots. layout_faults filters the files, asks
 * layout_issue for the first problem and reports it when its code is the call's, so a misplaced
 * file gets its finding under a single code. layout_issue checks from the outside in: depth,
 * scope, then the folders below, which go to mirrored_root_issue when a root matches and to
 * unmirrored_issue otherwise. The depth check comes first because the later steps index the parts.
 */
#include "native/rules/suites/test_layout.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "native/rules/suites/test_files.hpp"
#include "native/rules/suites/test_findings.hpp"

namespace tovra::native::rules::suites {
namespace {

using engine::NativeRuleContext;

// Whether the folders after the test scope folder begin with the segments, one by one.
bool repeats(std::span<const std::string> parts, std::span<const std::string_view> segments) {
    // The index is not checked against parts, so the caller must first make sure that at least
    // segments.size() folders follow the scope folder. Empty segments match anything.
    for (std::size_t j = 0; j < segments.size(); ++j) {
        if (parts[j + 1] != segments[j]) {
            return false;
        }
    }
    return true;
}

// The issue of a file whose folders repeat the root's path, with `areas` folders after the test
// scope folder.
std::optional<LayoutIssue> mirrored_root_issue(const NativeRuleContext& context,
                                               const MirroredRoot& mirrored, std::ptrdiff_t areas) {
    const bool runtime = mirrored.root->scope == "root";
    // For unit/pkg/core/test_a and depth 1, areas is 2 and part 2, "core", is the area. For
    // unit/pkg/test_a, areas equals the depth and part 2 would be the file itself, so this case
    // must be settled before the lookup below.
    if (areas == static_cast<std::ptrdiff_t>(mirrored.depth)) {
        if (runtime) {
            return LayoutIssue{"TFT004",
                               "runtime tests must include an area beneath the configured source root"};
        }
        return LayoutIssue{"TFT007",
                           "tooling tests must include an area beneath the configured tooling root"};
    }
    const std::string& area = context.module_parts[mirrored.depth + 1];
    // "__root__" passes without asking whether such a folder exists, but under a tooling root it
    // is looked up like other names.
    if (runtime && area == "__root__") {
        return std::nullopt;
    }
    if (observed_bool(context, "exists", mirrored.root->path + "/" + area)) {
        return std::nullopt;
    }
    if (runtime) {
        return LayoutIssue{"TFT006", "runtime tests must mirror a real configured source package area"};
    }
    return LayoutIssue{"TFT008", "tooling tests must mirror a real configured tooling area"};
}

// The issue of a file whose folders repeat no root: the first runtime root whose parent folders
// they repeat decides between a missing package and a missing area.
LayoutIssue unmirrored_issue(const NativeRuleContext& context, std::ptrdiff_t areas) {
    for (const auto& root : context.configured_roots) {
        if (root.scope != "root") {
            continue;
        }
        // Without its last segment the path leaves the folders around the package. A one-segment
        // root leaves none, which fits every file that gets here and gives TFT005.
        auto parents = path_segments(root.path);
        parents.pop_back();
        const auto count = static_cast<std::ptrdiff_t>(parents.size());
        // The count is tested first because it keeps repeats within the folders.
        if (count > areas || !repeats(context.module_parts, parents)) {
            continue;
        }
        if (areas > count) {
            return {"TFT005", "runtime tests must mirror a configured source package"};
        }
        return {"TFT004", "runtime tests must mirror a configured package and area"};
    }
    return {"TFT003", "test directories must mirror a configured runtime or tooling root"};
}

}  // namespace

std::string scope_message(std::span<const std::string> scopes) {
    if (scopes.empty()) {
        return "test scope must be one of the configured test scopes";
    }
    std::string message = "test scope must be ";
    // One scope gives "a", two give "a, or b", three give "a, b, or c". The last scope is added
    // after the loop.
    for (std::size_t i = 0; i + 1 < scopes.size(); ++i) {
        message += scopes[i];
        message += i + 2 < scopes.size() ? ", " : ", or ";
    }
    message += scopes.back();
    return message;
}

std::optional<LayoutIssue> layout_issue(const NativeRuleContext& context) {
    const auto& parts = context.module_parts;
    // Counted signed: a file without module parts has -1 folders.
    const std::ptrdiff_t folders = static_cast<std::ptrdiff_t>(parts.size()) - 1;
    if (folders < 2) {
        return LayoutIssue{"TFT001", "test directories must live under <configured-tests>/<scope>/..."};
    }
    const auto& scopes = context.test_scopes;
    if (std::find(scopes.begin(), scopes.end(), parts.front()) == scopes.end()) {
        return LayoutIssue{"TFT002", scope_message(scopes)};
    }
    const std::ptrdiff_t areas = folders - 1;
    if (const auto mirrored = mirrored_root(context.configured_roots, parts)) {
        return mirrored_root_issue(context, *mirrored, areas);
    }
    return unmirrored_issue(context, areas);
}

engine::RuleStatus layout_faults(const engine::RuleCall& call, engine::Findings& findings) {
    const auto file = test_file(call.context);
    if (!file) {
        return {};
    }
    if (call.code == "TFT001" && file->name == "scenario_models.py") {
        engine::append_location_faults(
            call.code, call.program.test_module_rows().non_dataclass_statements, findings);
        return {};
    }
    if (file->name == "__init__.py" || file->name == "conftest.py") {
        return {};
    }
    auto issue = layout_issue(call.context);
    // The rule runs once per code, so an issue with another code is left to that code's call.
    if (issue && issue->code == call.code) {
        findings.push_back(path_fault(call.code, std::move(issue->message)));
    }
    return {};
}

}  // namespace tovra::native::rules::suites
