/*
 * Checks that an assets.py hands its work to main: the import is tested on fact rows, the callback
 * bodies on source text. Factory-backed files are left out before either test.
 */
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "native/dagster/assets/assets_delegate_to_main.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "native/dagster/shared/program_facts.hpp"
#include "platform/text/unicode.hpp"

namespace tovra::native::dagster::assets {
namespace {

using facts::families::reference::ImportRow;

// `from <asset package>.main import main`, absolute and under its own name.
bool imports_main(const RuleCall& call) {
    const std::string module_name = shared::module_name(call.context);
    // Module "a.b.assets" gives "a.b.main".
    const std::string expected = std::string(shared::before_last(module_name, '.')) + ".main";
    const auto& imports = call.program.reference_rows().imports;
    return std::any_of(imports.begin(), imports.end(), [&](const ImportRow& row) {
        // Level 0 excludes relative imports, and the bound name excludes "main as run", since
        // delegates looks for the literal text "main(".
        return row.is_from && row.level == 0 && shared::dotted(row.module_parts) == expected &&
               std::any_of(row.aliases.begin(), row.aliases.end(), [](const auto& alias) {
                   return alias.name == "main" && alias.bound_name == "main";
               });
    });
}

// Whether the callback's body is one line that returns or yields from a call of main.
bool delegates(const shared::SourceLines& lines, std::uint32_t line) {
    const std::string source = shared::function_source(lines, line);
    std::vector<std::string_view> body;
    std::string_view rest(source);
    // The first line is the definition itself.
    std::size_t end = rest.find('\n');
    // Each turn drops one line and keeps the next if it is not blank. A function written on one
    // line leaves the body empty and so fails.
    while (end != std::string_view::npos) {
        rest.remove_prefix(end + 1);
        end = rest.find('\n');
        const std::string_view text = rest.substr(0, end);
        if (!platform::text::trim(text).empty()) {
            body.push_back(text);
        }
    }
    // Comments and docstrings count as lines, and so does each line of a call that is spread out.
    if (body.size() != 1) {
        return false;
    }
    const std::string_view statement = platform::text::trim_start(body.front());
    return statement.starts_with("return main(") || statement.starts_with("yield from main(");
}

}  // namespace

RuleStatus assets_delegate_to_main(const RuleCall& call, Findings& findings) {
    if (!shared::file_name_is(call.context, "assets.py")) {
        return {};
    }
    const shared::SourceLines lines(call.program);
    if (shared::factory_backed_assets(call.program, lines)) {
        return {};
    }
    const auto callbacks = shared::asset_callbacks(call.program, lines);
    // Either failure gives the same single finding for the file; the callbacks are still checked
    // afterwards, so both kinds can appear together.
    if (callbacks.empty() || !imports_main(call)) {
        findings.push_back(shared::path_fault(call.code));
    }
    for (const shared::FunctionMetricRow* callback : callbacks) {
        if (!delegates(lines, callback->line)) {
            findings.push_back(
                rules::engine::location_fault(call.code, callback->line, callback->column));
        }
    }
    return {};
}

}  // namespace tovra::native::dagster::assets
