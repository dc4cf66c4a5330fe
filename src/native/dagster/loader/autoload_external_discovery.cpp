/*
 * Finds the calls that reach an outside system while a Python module below defs is loaded. The
 * entry point reads the approved functions, looks the file up in the project plane and gathers the
 * seed calls. detail::walk_calls then works from these seeds with a DiscoveryState that holds the
 * visited functions and the faults. The faults are put in order and freed of duplicates before
 * they join the caller's findings. A module that the plane does not hold takes a shorter way,
 * without the walk.
 */
#include "native/dagster/loader/autoload_external_discovery.hpp"

#include <algorithm>
#include <string>
#include <tuple>

#include "native/dagster/loader/detail/approved_boundaries.hpp"
#include "native/dagster/loader/detail/call_resolution.hpp"
#include "native/dagster/loader/detail/call_walk.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "native/dagster/shared/program_facts.hpp"
#include "native/dagster/shared/source_lines.hpp"

namespace tovra::native::dagster::loader {
namespace {

using facts::families::rule_call::RuleNamedCallRow;
using platform::result::failure;
using rules::engine::Findings;
using rules::engine::NativeFaultRow;
using rules::engine::NativeProjectModule;
using rules::engine::NativeProjectPlane;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

constexpr std::string_view kOption = "approved_loader_boundaries";
constexpr std::string_view kDefinitionsDecorator[] = {"definitions"};

bool below_defs(const rules::engine::NativeRuleContext& context) {
    const auto& parts = context.module_parts;
    // The last part is the file, so the exemption is for a file called "_script.py" and not for a
    // folder of that name. The empty test has to precede front and back.
    return !parts.empty() && parts.front() == "defs" && parts.back() != "_script.py";
}

// The project module of the file: the first of its dotted name, else the first of its path.
const NativeProjectModule* own_module(const NativeProjectPlane& plane, std::string_view name,
                                      std::string_view path) {
    // Goes through the whole plane by name before any path is tried, so a later module with the
    // right name wins over an earlier one with the right path. The result points into the plane
    // and is null when neither matches.
    for (const NativeProjectModule& module : plane.modules) {
        if (detail::dotted_equals(module.module_parts, name)) {
            return &module;
        }
    }
    for (const NativeProjectModule& module : plane.modules) {
        if (module.path == path) {
            return &module;
        }
    }
    return nullptr;
}

// The calls that run while the module's definitions are built: its module-level calls, then the
// calls whose nearest function is one of the providers (not those of functions nested in one).
std::vector<const RuleNamedCallRow*> seed_calls(const facts::program::ProgramHandle& program,
                                                const std::vector<DefinitionsProvider>& providers) {
    const auto& rows = program.named_call_rows();
    std::vector<const RuleNamedCallRow*> seeds;
    // Two passes keep the module-level calls ahead of the provider calls, whatever their order in
    // the rows.
    for (const RuleNamedCallRow& row : rows) {
        if (!row.nearest_function) {
            seeds.push_back(&row);
        }
    }
    for (const RuleNamedCallRow& row : rows) {
        const auto& function = row.nearest_function;
        // Name and line must both agree, so that an undecorated function which reuses a provider's
        // name elsewhere in the module adds no seeds.
        if (function && std::any_of(providers.begin(), providers.end(),
                                    [&](const DefinitionsProvider& provider) {
                                        return provider.name == function->name &&
                                               provider.line == function->line;
                                    })) {
            seeds.push_back(&row);
        }
    }
    return seeds;
}

// A module outside the plane: its own module-level calls that reach outside, by position.
void report_outside_plane(const RuleCall& call, Findings& findings) {
    const detail::ImportBindings bindings(call.program.reference_rows().imports);
    Findings found;
    for (const RuleNamedCallRow& row : call.program.named_call_rows()) {
        // The callee is put into absolute form through the module's imports before the sink test,
        // since the call itself may use a local name.
        if (!row.nearest_function &&
            detail::external_sink(bindings.absolute_call_parts(row.callee.parts))) {
            found.push_back(rules::engine::location_fault(call.code, row.line, row.column));
        }
    }
    // Sorts a local list, so that findings already in the caller's list keep their places.
    std::stable_sort(found.begin(), found.end(), [](const auto& left, const auto& right) {
        return std::tie(left.line, left.column) < std::tie(right.line, right.column);
    });
    findings.insert(findings.end(), found.begin(), found.end());
}

// Ordered by path (none first, then byte order), line and column; each position once.
void append_sorted(Findings found, Findings& findings) {
    // The key holds references into the finding, so comparing copies no path, but a key must not
    // outlive its finding.
    const auto key = [](const NativeFaultRow& finding) {
        return std::tie(finding.path, finding.line, finding.column);
    };
    // Sorting has to come first, because unique drops only neighbouring equals. Within one path,
    // the positions (3,1), (2,5), (3,1) become (2,5), (3,1), and the stable sort means that the
    // fault found first is the one kept.
    std::stable_sort(found.begin(), found.end(),
                     [&](const auto& left, const auto& right) { return key(left) < key(right); });
    found.erase(
        std::unique(found.begin(), found.end(),
                    [&](const auto& left, const auto& right) { return key(left) == key(right); }),
        found.end());
    findings.insert(findings.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
}

}  // namespace

// Each provider's name is a view of text that it does not own, so the list must not outlive that
// text.
std::vector<DefinitionsProvider> definitions_providers(
    const facts::program::ProgramHandle& program) {
    const shared::SourceLines lines(program);
    std::vector<DefinitionsProvider> providers;
    for (const auto* function : shared::top_level_functions(program)) {
        if (shared::has_decorator(lines, function->line, kDefinitionsDecorator)) {
            providers.push_back(DefinitionsProvider{function->name, function->line});
        }
    }
    return providers;
}

RuleStatus autoload_external_discovery(const RuleCall& call, Findings& findings) {
    if (!below_defs(call.context)) {
        return {};
    }
    detail::ApprovedBoundaries approved;
    if (const auto text = call.context.option(call.code, kOption)) {
        // The parser hands back a message when it cannot read the option. The request then fails
        // before any finding has been added. Without the option the set of approved functions
        // stays as constructed.
        if (auto error = detail::read_approved_boundaries(*text, approved)) {
            return failure("Invalid approved_loader_boundaries option: " + *error);
        }
    }
    const std::string name = shared::module_name(call.context);
    const NativeProjectModule* own = own_module(call.plane, name, call.context.path);
    if (own == nullptr) {
        report_outside_plane(call, findings);
        return {};
    }
    const auto providers = definitions_providers(call.program);
    detail::DiscoveryState state;
    // The calls of the providers are already among the seeds, so the providers themselves are
    // entered as visited before the walk starts, under full names such as "pkg.defs.a.build".
    for (const DefinitionsProvider& provider : providers) {
        state.visited.insert(name + "." + std::string(provider.name));
    }
    const detail::WalkContext context{call.code, call.context.package, approved, call.plane};
    detail::walk_calls(context, *own, seed_calls(call.program, providers), state);
    // The state is not used again after the walk, so its faults can be moved out.
    append_sorted(std::move(state.faults), findings);
    return {};
}

}  // namespace tovra::native::dagster::loader
