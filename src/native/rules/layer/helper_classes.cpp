/*
 * Finds private classes taken from _helpers modules in one pass over the reference events. Import
 * events either report a private class at once or add the bound name to a set; attribute events
 * are then looked up in that set. The order of the events therefore matters: an access is matched
 * only against imports that came before it in the list.
 */
#include "native/rules/layer/helper_classes.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "native/rules/layer/module_paths.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::native::rules::layer {
namespace {

using facts::families::reference::AttributeEvent;
using facts::families::reference::ImportEvent;
using facts::families::reference::ImportRow;

using HelperNames = std::set<std::string, std::less<>>;

bool names_helpers(const ModulePath& parts) {
    return std::find(parts.begin(), parts.end(), "_helpers") != parts.end();
}

// Reports each private class the import names, or records the names it binds to _helpers modules.
void visit_import(const engine::RuleCall& call, const ImportRow& row, HelperNames& helpers,
                  engine::Findings& findings) {
    if (row.is_from && !names_helpers(row.module_parts)) {
        return;
    }
    // Each alias is judged alone, so `from pkg._helpers.io import _Reader, load` reports _Reader
    // and records load. A plain `import pkg._helpers.io as io` records io, the name that later
    // accesses use.
    for (const auto& alias : row.aliases) {
        const ModulePath name = split_dotted(alias.name);
        if (!row.is_from && !names_helpers(name)) {
            continue;
        }
        if (is_private_class_name(row.is_from ? alias.name : name.back())) {
            findings.push_back(engine::location_fault(call.code, row.line, row.column));
        } else {
            helpers.insert(alias.bound_name);
        }
    }
}

}  // namespace

bool is_private_class_name(std::string_view name) {
    // The length check guarantees a character at offset 1. That character is decoded as a whole
    // code point, so "_É" can qualify, while "__X" fails because its second character is an
    // underscore.
    if (name.size() < 2 || name.front() != '_') {
        return false;
    }
    return platform::text::is_uppercase(platform::text::decode_code_point(name, 1).value);
}

engine::RuleStatus private_helper_classes(const engine::RuleCall& call,
                                          engine::Findings& findings) {
    const auto& rows = call.program.reference_rows();
    // Names are only added during the pass, so a name that is bound again to something else later
    // still counts as a helper name.
    HelperNames helpers;
    for (const auto& event : rows.events) {
        if (const auto* import = std::get_if<ImportEvent>(&event)) {
            visit_import(call, rows.imports[import->import_index], helpers, findings);
            continue;
        }
        // std::get throws if the event holds another type, so a further kind of event would need
        // its own branch before this line.
        const auto& access = std::get<AttributeEvent>(event);
        if (is_private_class_name(access.attribute) && access.base_name &&
            helpers.contains(*access.base_name)) {
            findings.push_back(engine::location_fault(call.code, access.line, access.column));
        }
    }
    return {};
}

}  // namespace tovra::native::rules::layer
