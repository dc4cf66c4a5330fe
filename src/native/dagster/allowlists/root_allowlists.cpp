/*
 * Checks the first path segment below each relevant root against a fixed list of names and reports
 * the entries that are not on it. Both rules first pass the runs_for gate, then walk all modules
 * of the project plane, collect offending paths and hand them to report, which removes repeats.
 * Entries are found only through module paths, so a folder that holds no listed module is not
 * noticed.
 */
#include "native/dagster/allowlists/root_allowlists.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::native::dagster::allowlists {
namespace {

using rules::engine::Findings;
using rules::engine::NativeRuleContext;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// Compared with the first segment only, so anything deeper, such as "defs/x/y.py", passes because
// of "defs".
constexpr std::string_view kSourceRootFolders[] = {"defs", "utils", "__pycache__"};
constexpr std::string_view kSourceRootFiles[] = {"__init__.py", "definitions.py"};
constexpr std::string_view kTestRootEntries[] = {"unit", "integration", "e2e", "dbt",
                                                 "__pycache__"};

// Takes the array by reference so that its length is deduced; names must match exactly, including
// case.
template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Only the runtime module defs/__init__.py runs the project-wide checks.
bool runs_for(const NativeRuleContext& context) {
    // The size test comes before the indexing and keeps it in range. A project without this module
    // gets no findings from either rule.
    const auto& parts = context.module_parts;
    return context.scope == "root" && parts.size() == 2 && parts[0] == "defs" &&
           parts[1] == "__init__.py";
}

// The path below the root folder, or nothing when the path does not lie below it.
std::optional<std::string_view> below(std::string_view path, std::string_view root) {
    // The length test makes path[root.size()] valid, and the slash test rejects siblings: with
    // root "src", "src/defs/a.py" gives "defs/a.py" but "src2/a.py" gives nothing. The result is a
    // view into path.
    if (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/') {
        return path.substr(root.size() + 1);
    }
    return std::nullopt;
}

// One path finding per collected text, each once, in byte order.
void report(std::string_view code, std::vector<std::string> collected, Findings& findings) {
    // Sorting must come first, because unique drops only neighbouring repeats, and each module in
    // a bad folder adds that folder again.
    std::sort(collected.begin(), collected.end());
    collected.erase(std::unique(collected.begin(), collected.end()), collected.end());
    for (std::string& path : collected) {
        findings.push_back(rules::engine::NativeFaultRow{std::string(code), std::nullopt,
                                                         std::nullopt, std::move(path), 1, 0});
    }
}

std::string joined(std::string_view root, std::string_view entry) {
    std::string text;
    text.reserve(root.size() + 1 + entry.size());
    text.append(root).append("/").append(entry);
    return text;
}

}  // namespace

RuleStatus source_root_allowlist(const RuleCall& call, Findings& findings) {
    if (!runs_for(call.context)) {
        return {};
    }
    const auto& roots = call.context.configured_roots;
    // Only the first root of this scope counts; modules below later ones fail the below test.
    const auto root = std::find_if(roots.begin(), roots.end(), [](const auto& configured) {
        return configured.scope == "root";
    });
    if (root == roots.end()) {
        return {};
    }
    std::vector<std::string> collected;
    for (const auto& module : call.plane.modules) {
        if (module.scope != "root") {
            continue;
        }
        const auto rest = below(module.path, root->path);
        if (!rest) {
            continue;
        }
        // A slash means a folder: with root "src", "src/lib/a.py" reports "src/lib", while
        // "src/setup.py" is a file and is reported as it stands.
        const std::size_t slash = rest->find('/');
        if (slash != std::string_view::npos) {
            const std::string_view folder = rest->substr(0, slash);
            if (!listed(kSourceRootFolders, folder)) {
                collected.push_back(joined(root->path, folder));
            }
        } else if (!listed(kSourceRootFiles, *rest)) {
            collected.push_back(module.path);
        }
    }
    report(call.code, std::move(collected), findings);
    return {};
}

RuleStatus test_root_allowlist(const RuleCall& call, Findings& findings) {
    if (!runs_for(call.context)) {
        return {};
    }
    std::vector<std::string_view> test_roots;
    for (const auto& configured : call.context.configured_roots) {
        if (configured.scope == "test") {
            test_roots.push_back(configured.path);
        }
    }
    std::vector<std::string> collected;
    for (const auto& module : call.plane.modules) {
        if (module.scope != "test") {
            continue;
        }
        // There is no early exit, so with nested test roots a module is checked against each root
        // that contains it.
        for (const std::string_view test_root : test_roots) {
            const auto rest = below(module.path, test_root);
            if (!rest) {
                continue;
            }
            // Without a slash, find gives npos and substr keeps the whole file name, which is not
            // on the list.
            const std::string_view first = rest->substr(0, rest->find('/'));
            if (!listed(kTestRootEntries, first)) {
                collected.push_back(joined(test_root, first));
            }
        }
    }
    report(call.code, std::move(collected), findings);
    return {};
}

}  // namespace tovra::native::dagster::allowlists
