/*
 * Looks at whole folders around the evaluated file: its top-level domain, the siblings in the
 * scope root, or its leaf package. Each rule resolves the folder from the context, asks
 * layout_paths about the tree on disk, and picks an anchor file to carry the finding. The anchor
 * depends on the folder and not on the requesting file, which is why repeated requests give equal
 * findings. When no folder or anchor can be found, the rule stays silent.
 */
#include "native/rules/role/layout_domains.hpp"

#include <vector>

#include "native/rules/layout_paths/context_paths.hpp"
#include "native/rules/layout_paths/domain_entries.hpp"
#include "native/rules/layout_paths/path_text.hpp"
#include "native/rules/layout_paths/python_files.hpp"
#include "native/rules/role/layout_findings.hpp"

namespace tovra::native::rules::role {
namespace {

namespace fs = std::filesystem;
using layout_paths::ProjectTree;

// The folder's "__init__.py" when that is a file, else its first Python file in path order.
std::optional<fs::path> package_anchor(const ProjectTree& tree, const fs::path& folder) {
    fs::path initialiser = folder / "__init__.py";
    if (tree.kind(initialiser) == layout_paths::PathKind::file) {
        return initialiser;
    }
    return layout_paths::first_python(tree, folder);
}

// The name without every leading repetition of the owner, as a folder.
std::string subdomain_label(std::string_view name, std::string_view owner) {
    // The owner ends in "_" and so is never empty, which lets the loop end. With owner "billing_",
    // both "billing_api" and "billing_billing_api" become "api/".
    while (name.starts_with(owner)) {
        name.remove_prefix(owner.size());
    }
    return std::string(name) + "/";
}

engine::NativeFaultRow shared_prefix_fault(const engine::RuleCall& call, const ProjectTree& tree,
                                           const fs::path& root, const fs::path& anchor,
                                           const layout_paths::PrefixGroup& group) {
    // For prefix "billing" with billing_api and billing_jobs, the message names both and the
    // "billing_" prefix, and the remediation calls them "api/ and jobs/".
    const std::string owner = group.prefix + "_";
    std::vector<std::string> labels;
    for (const auto& name : group.names) {
        labels.push_back(subdomain_label(name, owner));
    }
    const std::string subdomains = natural_list(labels);
    // The advice depends on the disk: only an existing directory of that name counts as a domain
    // to move into, otherwise the text says to create it.
    std::string remediation = tree.kind(root / group.prefix) == layout_paths::PathKind::directory
                                  ? "Move them under the existing " + group.prefix +
                                        "/ domain as " + subdomains + " subdomains."
                                  : "Create " + group.prefix + "/ and move them beneath it as " +
                                        subdomains + " subdomains.";
    return reported_fault(
        call.code, call.context, anchor,
        "sibling domains " + natural_list(group.names) + " share the " + owner + " owner prefix",
        std::move(remediation));
}

}  // namespace

engine::RuleStatus mixed_domains(const engine::RuleCall& call, engine::Findings& findings) {
    const auto& context = call.context;
    // The tooling scope is exempt, and a file with fewer than two module parts has no folder part
    // that could be a domain.
    if (context.scope == "tooling" || context.module_parts.size() < 2) {
        return {};
    }
    const auto domain = layout_paths::domain_dir(context);
    const ProjectTree tree(context.project_root);
    if (!domain || !layout_paths::mixed_domain(tree, *domain)) {
        return {};
    }
    if (const auto anchor = package_anchor(tree, *domain)) {
        findings.push_back(reported_fault(call.code, context, *anchor,
                                          "top-level domain mixes direct roles and named "
                                          "subdomains"));
    }
    return {};
}

engine::RuleStatus shared_owner_prefixes(const engine::RuleCall& call, engine::Findings& findings) {
    const auto& context = call.context;
    const auto threshold = context.thresholds.find("min_shared_domain_prefix_packages");
    // Zero has to be excluded explicitly, since any group size would satisfy the comparison with
    // it below.
    if (context.scope != "root" || threshold == context.thresholds.end() ||
        threshold->second == 0) {
        return {};
    }
    const auto root = layout_paths::scope_root(context);
    const ProjectTree tree(context.project_root);
    // The anchor is settled before the groups are computed; all groups of this root are reported
    // at the same file.
    const auto anchor = root ? package_anchor(tree, *root) : std::nullopt;
    if (!anchor) {
        return {};
    }
    for (const auto& group : layout_paths::prefix_groups(tree, *root)) {
        // The threshold is inclusive: with a value of 3, three siblings are reported and two are
        // not.
        if (group.names.size() >= threshold->second) {
            findings.push_back(shared_prefix_fault(call, tree, *root, *anchor, group));
        }
    }
    return {};
}

engine::RuleStatus leaf_main_entries(const engine::RuleCall& call, engine::Findings& findings) {
    const auto& context = call.context;
    const auto leaf = layout_paths::leaf_dir(context);
    const auto root = layout_paths::scope_root(context);
    if (!leaf || !root) {
        return {};
    }
    const ProjectTree tree(context.project_root);
    // A top-level domain that has named subdomains is not itself a leaf, so it needs no main/
    // entry. An absent domain compares unequal to the leaf, and the check is then skipped.
    if (*leaf == layout_paths::domain_dir(context) &&
        !layout_paths::named_subdomains(tree, *leaf).empty()) {
        return {};
    }
    if (!layout_paths::main_entries(tree, *leaf).empty()) {
        return {};
    }
    const auto anchor = layout_paths::python_anchor(tree, *leaf);
    if (!anchor) {
        return {};
    }
    const auto below = layout_paths::relative_within(*leaf, *root);
    // The message shows the leaf relative to the scope root, or its full path when it does not lie
    // within that root.
    findings.push_back(reported_fault(call.code, context, *anchor,
                                      "leaf runtime package '" +
                                          layout_paths::path_text(below ? *below : *leaf) +
                                          "/' has no meaningful main/ entry module"));
    return {};
}

}  // namespace tovra::native::rules::role
