/*
 * Finds public main entries that nothing outside their domain uses, working on all modules of the
 * project plane rather than on one file. It collects the entries first, marks those named as entry
 * points, then marks those reached by the imports of each module, and finally reports the unmarked
 * ones. Marks are only ever set, so the order of the modules does not matter, but reporting has to
 * wait until all of them were seen.
 */
#include "native/rules/layer/public_entries.hpp"

#include <map>
#include <string>

#include "native/rules/layer/ownership.hpp"

namespace tovra::native::rules::layer {
namespace {

// The pointer refers to an element of the plane's module list, so an entry must not outlive the
// plane.
struct PublicEntry {
    const engine::NativeProjectModule* module = nullptr;
    Ownership ownership;
    bool imported = false;
};

// Ordered by module path, component by component.
using PublicEntries = std::map<ModulePath, PublicEntry>;

bool is_init_path(std::string_view path) {
    return path.ends_with("/__init__.py");
}

bool is_public_entry(const Ownership& ownership) {
    // An unset role compares unequal to "main". The module pkg.billing.main.run passes;
    // pkg.main.run has no owning domain and pkg.billing.main._run is private.
    return ownership.top_package && ownership.owning_domain && ownership.role == "main" &&
           !ownership.remainder.empty() && !ownership.remainder.back().starts_with('_');
}

PublicEntries public_entries(const engine::NativeProjectPlane& plane) {
    PublicEntries entries;
    for (const auto& module : plane.modules) {
        if (module.scope != "root" || !module.path.ends_with(".py") || is_init_path(module.path)) {
            continue;
        }
        Ownership ownership = classify(module.module_parts, false);
        if (is_public_entry(ownership)) {
            // If two modules share a path, the later one replaces the earlier, so a path is
            // reported at most once.
            entries.insert_or_assign(module.module_parts,
                                     PublicEntry{&module, std::move(ownership), false});
        }
    }
    return entries;
}

void mark_imports_of(const engine::NativeProjectModule& importer, PublicEntries& entries) {
    const bool package_file = is_init_path(importer.path);
    const Ownership ownership = classify(importer.module_parts, package_file);
    for (const auto& row : importer.program.reference_rows().imports) {
        // The candidates include the imported names, so `from pkg.billing.main import run` reaches
        // the entry pkg.billing.main.run just as `import pkg.billing.main.run` does.
        for (const ModulePath& candidate : import_candidates(row, importer.module_parts, package_file)) {
            const auto entry = entries.find(candidate);
            if (entry == entries.end()) {
                continue;
            }
            // Modules of other scopes count as outside users whatever their path. Within the root
            // scope, an import from the same domain leaves the entry unmarked, while a module
            // without an owning domain counts as outside.
            if (importer.scope != "root" || !same_domain(ownership, entry->second.ownership)) {
                entry->second.imported = true;
            }
        }
    }
}

}  // namespace

engine::RuleStatus unimported_public_entries(const engine::RuleCall& call,
                                             engine::Findings& findings) {
    PublicEntries entries = public_entries(call.plane);
    if (entries.empty()) {
        return {};
    }
    for (const auto& name : call.plane.entrypoint_modules) {
        // Entry points are configured as dotted names and must be split to match the map's keys;
        // names that are not public entries are ignored.
        if (const auto entry = entries.find(split_dotted(name)); entry != entries.end()) {
            entry->second.imported = true;
        }
    }
    for (const auto& module : call.plane.modules) {
        mark_imports_of(module, entries);
    }
    // The map's order makes the findings come out sorted by module path.
    for (const auto& [parts, entry] : entries) {
        if (!entry.imported) {
            // The finding concerns a whole file and not a statement, so it carries the entry's own
            // path and zeros for the position.
            findings.push_back(engine::NativeFaultRow{
                std::string(call.code), "public main entry has no importer outside its owning domain",
                std::nullopt, entry.module->path, 0, 0});
        }
    }
    return {};
}

}  // namespace tovra::native::rules::layer
