/*
 * Judges every class it is given once and files its start under each kind that applies, so one
 * class can appear in several lists. The judgements are returned as well, so that the statement
 * rows can reuse them.
 */
#include "facts/families/declaration/detail/rows.hpp"
#include "facts/naming/classes.hpp"
#include "facts/naming/names.hpp"

namespace tovra::facts::families::declaration::detail {

std::vector<naming::ClassKinds> collect_class_rows(Statements classes, const ModuleSource& module,
                                                   ModuleDeclarationRows& rows) {
    std::vector<naming::ClassKinds> judged;
    judged.reserve(classes.size());
    for (const python_syntax::Statement* statement : classes) {
        const auto& definition = *statement->as<python_syntax::ClassDef>();
        // Stored before the filter below, so that `judged[i]` belongs to `classes[i]` even for a
        // class that gets no row.
        const naming::ClassKinds kinds = judged.emplace_back(naming::class_kinds(definition));
        if (!kinds.is_model && !kinds.is_type && !kinds.is_exception) {
            continue;
        }
        const LinePosition at = module.start(*statement);
        if (kinds.is_model) {
            rows.model_classes.push_back(at);
        }
        if (kinds.is_type) {
            // A type class whose name begins with an underscore, such as `_Shape`, is private.
            rows.type_declarations.push_back(
                {at.line, at.column, naming::starts_with(definition.name, "_")});
        }
        if (kinds.is_exception) {
            rows.exception_classes.push_back(at);
        }
    }
    return judged;
}

}  // namespace tovra::facts::families::declaration::detail
