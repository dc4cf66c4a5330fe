/*
 * Answers questions about Dagster assets from a program's stored fact rows, going back to the
 * source text for what the rows are not asked for here. Row pointers handed out refer to elements
 * of the program's own row vector, so they hold only while those rows do.
 */
#include "native/dagster/shared/program_facts.hpp"

#include <algorithm>

namespace tovra::native::dagster::shared {

std::vector<const FunctionMetricRow*> top_level_functions(
    const facts::program::ProgramHandle& program) {
    const auto& functions = program.function_rows();
    std::vector<const FunctionMetricRow*> rows;
    rows.reserve(functions.module_level_indexes.size());
    for (const std::size_t index : functions.module_level_indexes) {
        if (index < functions.rows.size()) {
            rows.push_back(&functions.rows[index]);
        }
    }
    return rows;
}

std::vector<const FunctionMetricRow*> asset_callbacks(const facts::program::ProgramHandle& program,
                                                      const SourceLines& lines) {
    std::vector<const FunctionMetricRow*> rows;
    for (const FunctionMetricRow& row : program.function_rows().rows) {
        // The row's line is where the upward decorator walk starts, and one matching short name is
        // enough.
        if (has_decorator(lines, row.line, kAssetDecorators)) {
            rows.push_back(&row);
        }
    }
    return rows;
}

bool factory_backed_assets(const facts::program::ProgramHandle& program,
                           const SourceLines& lines) {
    const auto& statements = program.declaration_rows().statements;
    return std::any_of(statements.begin(), statements.end(), [&](const auto& statement) {
        if (std::find(statement.names.begin(), statement.names.end(), "assets") ==
            statement.names.end()) {
            return false;
        }
        // Only the statement's own line is searched: "assets = AssetsDefinition(" matches, but a
        // "(" that first appears on the next line does not.
        const std::string_view text = lines.bare_line(statement.line);
        return text.find("AssetsDefinition") != std::string_view::npos &&
               text.find('(') != std::string_view::npos;
    });
}

}  // namespace tovra::native::dagster::shared
