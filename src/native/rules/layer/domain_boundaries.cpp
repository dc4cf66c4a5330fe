/*
 * Checks a module's imports against the domain structure of its package. One rule resolves and
 * classifies the targets once, keeps them in the request's memo and matches them against the
 * boundary that the call's code selects. The other extends the targets by the imported names,
 * looks for private main entries and confirms each hit with a file query. In both, the first
 * offending target ends the work on that import.
 */
#include "native/rules/layer/domain_boundaries.hpp"

#include <optional>
#include <string>
#include <vector>

#include "native/rules/layer/import_questions.hpp"
#include "native/rules/layer/ownership.hpp"

namespace tovra::native::rules::layer {
namespace {

// Without a matching runtime root there is no query and the answer is false, so a target with no
// role folder then has its last component read as a module name.
bool target_is_package(const engine::NativeRuleContext& context, const ModulePath& target) {
    const auto query = package_query(context.configured_roots, target);
    return query && observed_bool(context, *query);
}

// The message of the first target that breaks the code's boundary, if any.
std::optional<std::string> boundary_message(std::string_view code, const Ownership& importer,
                                            const Ownership& target, const ModulePath& parts) {
    // Public roles pass under either code, which leaves targets with the role "helpers" or with no
    // role at all.
    if (public_surface(target)) {
        return std::nullopt;
    }
    const std::string name = joined(parts, ".");
    if (code == "TFL101") {
        // From pkg.billing.tax.rates (domain path billing, tax) the module pkg.billing.audit.log
        // (billing, audit) is reported, while pkg.billing.tax.table has the same domain path and
        // passes.
        if (same_domain(importer, target) && importer.domain_path != target.domain_path) {
            return "import '" + name + "' reaches into sibling internals";
        }
        return std::nullopt;
    }
    // Both sides need an owning domain, so a plain module directly under the top package is not
    // reported here, neither as importer nor as target.
    if (importer.top_package && target.top_package && *importer.top_package == *target.top_package &&
        importer.owning_domain && target.owning_domain &&
        *importer.owning_domain != *target.owning_domain) {
        // Top package and domain only: pkg.orders.tax.rates is reported as 'pkg.orders'.
        const ModulePath domain(parts.begin(), parts.begin() + std::min<std::size_t>(parts.size(), 2));
        return "import '" + name + "' reaches into internal structure of '" + joined(domain, ".") +
               "'";
    }
    return std::nullopt;
}

// An import's target and where it sits.
struct ClassifiedTarget {
    ModulePath parts;
    Ownership ownership;
};

// The importing module's place and, for each import row, its targets with theirs: worked out
// once per request and shared by TFL101 and TFL102.
struct ClassifiedImports {
    Ownership importer;
    std::vector<std::vector<ClassifiedTarget>> targets;  // one list per import row
};

ClassifiedImports classified_imports(const facts::program::ProgramHandle& program,
                                     const engine::NativeRuleContext& context) {
    const ModulePath base = current_module_parts(context);
    const bool package_file = is_package_file(context);
    ClassifiedImports imports{classify(base, package_file), {}};
    const auto& rows = program.reference_rows().imports;
    imports.targets.reserve(rows.size());
    for (const auto& row : rows) {
        // A row without targets still gets its empty list, which keeps targets[i] lined up with
        // rows[i] in internal_imports.
        auto& targets = imports.targets.emplace_back();
        for (ModulePath& target : normalized_targets(row, base, package_file)) {
            // Must come before the move below, because both calls still read the path.
            Ownership ownership = classify(target, target_is_package(context, target));
            targets.push_back({std::move(target), std::move(ownership)});
        }
    }
    return imports;
}

}  // namespace

engine::RuleStatus internal_imports(const engine::RuleCall& call, engine::Findings& findings) {
    const ClassifiedImports& imports = call.memo.get_or_build<ClassifiedImports>(
        [&] { return classified_imports(call.program, call.context); });
    const auto& rows = call.program.reference_rows().imports;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (const ClassifiedTarget& target : imports.targets[i]) {
            if (auto message =
                    boundary_message(call.code, imports.importer, target.ownership, target.parts)) {
                findings.push_back(engine::message_fault(call.code, std::move(*message),
                                                         rows[i].line, rows[i].column));
                break;
            }
        }
    }
    return {};
}

engine::RuleStatus private_main_entry_imports(const engine::RuleCall& call,
                                              engine::Findings& findings) {
    const auto& context = call.context;
    const ModulePath base = current_module_parts(context);
    const bool package_file = is_package_file(context);
    const Ownership importer = classify(base, package_file);
    for (const auto& row : call.program.reference_rows().imports) {
        for (const ModulePath& candidate : import_candidates(row, base, package_file)) {
            // For `from pkg.b.main import _run` the target pkg.b.main has nothing below the role
            // folder and is skipped; the candidate pkg.b.main._run qualifies. If _run is a
            // function rather than a file _run.py, the query below is not answered true and
            // nothing is reported.
            if (!is_private_main_entry(candidate) ||
                same_domain(importer, classify(candidate, false))) {
                continue;
            }
            const auto query = module_file_query(context.configured_roots, candidate);
            if (query && observed_bool(context, *query)) {
                findings.push_back(engine::message_fault(
                    call.code, "import '" + joined(candidate, ".") + "' reaches a domain-private main entry",
                    row.line, row.column));
                break;
            }
        }
    }
    return {};
}

}  // namespace tovra::native::rules::layer
