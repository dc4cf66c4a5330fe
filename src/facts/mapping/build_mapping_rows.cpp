/*
 * Builds the mapping index of a module from one pass over its top-level statements, leaving the
 * rows themselves to the detail functions. One byte budget travels with the input through all of
 * them and is read back at the end.
 */
#include "facts/mapping/build_mapping_rows.hpp"

#include <tuple>
#include <utility>

#include "facts/mapping/detail/classes.hpp"
#include "facts/mapping/detail/functions.hpp"
#include "facts/mapping/detail/imports.hpp"
#include "facts/mapping/detail/input.hpp"

namespace tovra::facts::mapping {

namespace ps = platform::python_syntax;

platform::result::Result<MappingRows, MappingTooLarge> build_mapping_rows(
    ps::NodeList<ps::Statement> body, const positions::LineIndex& lines, std::string_view source,
    bool declarations_only, std::size_t limit_bytes) {
    detail::RowBudget budget(limit_bytes);
    detail::Input input{lines, source, budget};
    MappingRows rows;
    std::tie(rows.runtime_imports, rows.type_checking_imports) = detail::mapping_imports(body);
    for (const ps::Statement* statement : body) {
        if (const auto* function = statement->as<ps::FunctionDef>()) {
            // No class name is passed, which is what sets a module-level function apart from a
            // method.
            rows.functions.push_back(
                detail::extract_function(*function, std::nullopt, input, declarations_only));
            continue;
        }
        const auto* definition = statement->as<ps::ClassDef>();
        if (definition == nullptr) {
            continue;
        }
        rows.classes.push_back(detail::class_row(*definition, input, declarations_only));
        // Methods join the same list as functions: `def a`, a class with `m`, then `def c` gives
        // a, m, c.
        for (const ps::Statement* member : definition->body) {
            if (const auto* method = member->as<ps::FunctionDef>()) {
                rows.functions.push_back(
                    detail::extract_function(*method, definition->name, input, declarations_only));
            }
        }
    }
    // Checked once, after all rows are built, so the caller gets the whole index or the failure,
    // never a shortened index.
    if (budget.exhausted()) {
        return platform::result::failure(MappingTooLarge{limit_bytes});
    }
    return rows;
}

}  // namespace tovra::facts::mapping
