/*
 * Reports calls named "cast" in role-package modules when the text of their line also mentions a
 * definitions call.
 */
#include <string_view>

#include "native/dagster/definitions/provider_type_honesty.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "native/dagster/shared/source_lines.hpp"

namespace tovra::native::dagster::definitions {

RuleStatus provider_type_honesty(const RuleCall& call, Findings& findings) {
    if (!shared::role_parts(call.context)) {
        return {};
    }
    const shared::SourceLines lines(call.program);
    for (const auto& row : call.program.named_call_rows()) {
        if (row.callee_name != "cast") {
            continue;
        }
        // Looks at the line and not at the call's arguments, so "build_definitions(" matches by
        // its ending. Both spellings are needed because the search is case-sensitive.
        const std::string_view text = lines.bare_line(row.line);
        if (text.find("definitions(") != std::string_view::npos ||
            text.find("Definitions(") != std::string_view::npos) {
            findings.push_back(rules::engine::location_fault(call.code, row.line, row.column));
        }
    }
    return {};
}

}  // namespace tovra::native::dagster::definitions
