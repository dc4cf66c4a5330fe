/*
 * Builds, for a layout rule code, the list of file-system questions its findings depend on. The
 * dispatcher at the end picks one builder by code. Each builder first resolves the folder it
 * concerns from the context and returns an empty list when there is none. It then probes a
 * ProjectTree over the project root while it appends questions, so what the tree shows now decides
 * which questions follow. A question is therefore added before the probe that depends on the same
 * fact.
 */
#include "native/questions/project_layout_queries.hpp"

#include <string>

#include "native/rules/layout_paths/context_paths.hpp"
#include "native/rules/layout_paths/directory_entries.hpp"
#include "native/rules/layout_paths/domain_entries.hpp"
#include "native/rules/layout_paths/path_names.hpp"
#include "native/rules/layout_paths/path_text.hpp"
#include "native/rules/layout_paths/python_files.hpp"

namespace tovra::native::questions {
namespace {

namespace fs = std::filesystem;
namespace layout_paths = rules::layout_paths;
using rules::engine::NativeProjectQuery;
using rules::engine::NativeRuleContext;
using Queries = std::vector<NativeProjectQuery>;
using layout_paths::PathKind;
using layout_paths::ProjectTree;

bool is_directory(const ProjectTree& tree, const fs::path& path) {
    return tree.kind(path) == PathKind::directory;
}

// For each entry other than a role folder or "__pycache__": is it a directory, and if so, its
// Python files.
void append_subdomain_queries(const ProjectTree& tree, Queries& queries, const fs::path& folder) {
    for (const auto& entry : layout_paths::directory_entries(tree, folder)) {
        const std::string name = layout_paths::file_name(entry);
        if (layout_paths::is_role_folder_name(name) || name == "__pycache__") {
            continue;
        }
        // Asked even when the entry turns out to be a plain file, because the glob below depends
        // on that answer too.
        queries.push_back(query("is_dir", entry));
        if (is_directory(tree, entry)) {
            queries.push_back(glob_query(entry, true));
        }
    }
}

// The "__init__.py" of the folder, or else its Python files: how its anchor is found.
void append_anchor_queries(const ProjectTree& tree, Queries& queries, const fs::path& folder) {
    const fs::path initialiser = folder / "__init__.py";
    queries.push_back(query("is_file", initialiser));
    // Anything but a regular file of that name, including nothing at all, leads to the recursive
    // glob.
    if (tree.kind(initialiser) != PathKind::file) {
        queries.push_back(glob_query(folder, true));
    }
}

// Both role-package codes share this walk and differ only in the role. It asks about the
// requesting file's own folder first, then about the folders above it, nearest first.
Queries container_queries(const NativeRuleContext& context, std::string_view role) {
    Queries queries;
    const auto package = layout_paths::role_package(context, role);
    if (!package) {
        return queries;  // most files lie in no role package: their own path is not worked out
    }
    const auto file = layout_paths::requesting_file(context);
    if (!file) {
        return queries;
    }
    const ProjectTree tree(context.project_root);
    const fs::path folder = file->parent_path();
    // When the requesting file is itself the "__init__.py", there is no need to ask whether that
    // file exists.
    if (layout_paths::file_name(*file) != "__init__.py") {
        queries.push_back(query("exists", folder / "__init__.py"));
    }
    queries.push_back(glob_query(folder, false));
    // The recursive listing matters only when the folder directly holds modules. The flat glob
    // above is asked regardless, since its answer decides this.
    if (!layout_paths::direct_modules(tree, folder).empty()) {
        queries.push_back(glob_query(folder, true));
    }
    // Upwards from the folder's parent while the file represents each folder, inside the role
    // package only, as the rule walks.
    const auto below = layout_paths::relative_within(folder, *package);
    // "." means the folder is the role package itself, so there is nothing to climb.
    if (!below || *below == ".") {
        return queries;
    }
    // With package "/p/main" and folder "/p/main/a/b", the walk asks about "/p/main/a" and stops
    // on reaching "/p/main". The has_relative_path test ends it at a file-system root, whose
    // parent_path is itself and would otherwise repeat forever.
    for (fs::path p = folder.parent_path();
         p != *package && p.has_relative_path() && layout_paths::relative_within(p, *package);
         p = p.parent_path()) {
        // Pushed before the comparison, so the folder that ends the walk is recorded as well.
        queries.push_back(query("python_anchor", p));
        const auto anchor = layout_paths::python_anchor(tree, p);
        if (!anchor || *anchor != *file) {
            break;
        }
    }
    return queries;
}

Queries domain_queries(const NativeRuleContext& context) {
    Queries queries;
    const auto domain = layout_paths::domain_dir(context);
    if (!domain) {
        return queries;
    }
    const ProjectTree tree(context.project_root);
    queries.push_back(query("directory_entries", *domain));
    append_subdomain_queries(tree, queries, *domain);
    // The domain's own anchor is asked about only when the tree shows the domain as mixed.
    if (layout_paths::mixed_domain(tree, *domain)) {
        append_anchor_queries(tree, queries, *domain);
    }
    return queries;
}

Queries shared_prefix_queries(const NativeRuleContext& context) {
    Queries queries;
    const auto threshold = context.thresholds.find("min_shared_domain_prefix_packages");
    const auto root = layout_paths::scope_root(context);
    // A missing or zero threshold yields no questions. The end() test must come first, since
    // threshold->second may be read only through a valid iterator.
    if (threshold == context.thresholds.end() || threshold->second == 0 || !root) {
        return queries;
    }
    const ProjectTree tree(context.project_root);
    append_anchor_queries(tree, queries, *root);
    queries.push_back(query("directory_entries", *root));
    for (const auto& candidate : layout_paths::prefix_candidates(tree, *root)) {
        queries.push_back(query("is_dir", candidate));
        if (is_directory(tree, candidate)) {
            queries.push_back(glob_query(candidate, true));
        }
    }
    for (const auto& group : layout_paths::prefix_groups(tree, *root)) {
        // With a threshold of 3, a group of two names adds nothing, while a group of three asks
        // whether root / prefix is a directory.
        if (group.names.size() >= threshold->second) {
            queries.push_back(query("is_dir", *root / group.prefix));
        }
    }
    return queries;
}

Queries leaf_queries(const NativeRuleContext& context) {
    Queries queries;
    const auto leaf = layout_paths::leaf_dir(context);
    if (!leaf) {
        return queries;
    }
    const ProjectTree tree(context.project_root);
    // When the leaf is also the domain folder, its subdomains come first. Finding named ones ends
    // the list before any question about "main".
    if (*leaf == layout_paths::domain_dir(context)) {
        queries.push_back(query("directory_entries", *leaf));
        append_subdomain_queries(tree, queries, *leaf);
        if (!layout_paths::named_subdomains(tree, *leaf).empty()) {
            return queries;
        }
    }
    queries.push_back(glob_query(*leaf / "main", true));
    // The anchor of the leaf is needed only when "main" yields no entries.
    if (layout_paths::main_entries(tree, *leaf).empty()) {
        queries.push_back(query("python_anchor", *leaf));
    }
    return queries;
}

}  // namespace

NativeProjectQuery query(std::string_view operation, const fs::path& path,
                         std::string_view argument) {
    // Copies the views into strings, so the query owns its text and callers may pass temporaries.
    return {std::string(operation), layout_paths::path_text(path), std::string(argument)};
}

NativeProjectQuery glob_query(const fs::path& directory, bool recursive) {
    std::string argument("*.py");
    // The NUL is pushed on its own because a C string literal holding one would be cut off there.
    // A recursive glob gives "*.py", NUL, "true": 9 bytes, all kept because the string_view
    // carries its length.
    argument.push_back('\0');
    argument += recursive ? "true" : "false";
    return query("glob", directory, argument);
}

std::optional<Queries> project_layout_queries(std::string_view code,
                                              const NativeRuleContext& context) {
    if (code == "TFR301") {
        return container_queries(context, "_helpers");
    }
    if (code == "TFR302") {
        return container_queries(context, "main");
    }
    if (code == "TFR306") {
        return domain_queries(context);
    }
    if (code == "TFR308") {
        return shared_prefix_queries(context);
    }
    if (code == "TFR309") {
        return leaf_queries(context);
    }
    // Unlike an empty list, this tells the caller that the code is not a layout code.
    return std::nullopt;
}

}  // namespace tovra::native::questions
