/*
 * Finds from-imports that reach into the private support of a role package from outside it.
 * private_support_owner reduces the imported module to the package that owns the support, or to
 * nothing when no support is reached. The entry point compares this owner with the importer's own
 * package, taken from its module name.
 */
#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/dagster/definitions/private_support_imports.hpp"
#include "native/dagster/shared/module_paths.hpp"

namespace tovra::native::dagster::definitions {
namespace {

using facts::families::reference::ImportRow;

constexpr std::string_view kPrivateSupportStems[] = {"_types", "_models", "_constants",
                                                     "_exceptions"};

// Keeps empty segments: "a..b" gives "a", "" and "b", and an empty text gives one empty segment,
// so the result has at least one element. The segments are views into the caller's text, which
// must outlive them.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> segments;
    while (true) {
        const std::size_t dot = text.find('.');
        segments.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) {
            return segments;
        }
        text.remove_prefix(dot + 1);
    }
}

std::string joined(std::span<const std::string_view> segments) {
    std::string text;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            text += '.';
        }
        text += segments[i];
    }
    return text;
}

// The role package whose private support the from-import reaches, when it reaches some: the
// segments before its first "_helpers", or those before a private support module.
std::optional<std::string> private_support_owner(const ImportRow& row) {
    // Kept in a local because the segments below are views into it.
    const std::string module = shared::dotted(row.module_parts);
    const auto segments = split_dots(module);
    if (segments.size() < 4 || segments[1] != "defs" ||
        std::find(std::begin(shared::kRolePackages), std::end(shared::kRolePackages),
                  segments[2]) == std::end(shared::kRolePackages)) {
        return std::nullopt;
    }
    // Searched before the module stems, so that "pkg.defs.jobs.daily._helpers._types" belongs to
    // "pkg.defs.jobs.daily" and not to its "_helpers" folder.
    const auto helpers = std::find(segments.begin(), segments.end(), "_helpers");
    if (helpers != segments.end()) {
        return joined(std::span(segments.begin(), helpers));
    }
    if (std::find(std::begin(kPrivateSupportStems), std::end(kPrivateSupportStems),
                  segments.back()) != std::end(kPrivateSupportStems)) {
        return joined(std::span(segments).first(segments.size() - 1));
    }
    return std::nullopt;
}

}  // namespace

RuleStatus private_support_imports(const RuleCall& call, Findings& findings) {
    const std::string module_name = shared::module_name(call.context);
    const std::string_view importer = shared::before_last(module_name, '.');
    for (const ImportRow& row : call.program.reference_rows().imports) {
        if (!row.is_from) {
            continue;
        }
        const auto owner = private_support_owner(row);
        // Support owned by "pkg.defs.jobs.daily" is open to importers in that package and in its
        // "_helpers"; a module in "pkg.defs.jobs.weekly" is reported.
        if (!owner || importer == *owner || importer.starts_with(*owner + "._helpers")) {
            continue;
        }
        findings.push_back(rules::engine::location_fault(call.code, row.line, row.column));
    }
    return {};
}

}  // namespace tovra::native::dagster::definitions
