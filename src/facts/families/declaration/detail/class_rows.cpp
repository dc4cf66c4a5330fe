#include "facts/families/declaration/detail/rows.hpp"
#include "facts/naming/classes.hpp"
#include "facts/naming/names.hpp"

namespace tovra::facts::families::declaration::detail {

void collect_class_rows(Statements statements, const ModuleSource& module,
                        ModuleDeclarationRows& rows) {
    for (const python_syntax::Statement* statement : statements) {
        const auto* definition = statement->as<python_syntax::ClassDef>();
        if (definition == nullptr) {
            continue;
        }
        const LinePosition at = module.start(*statement);
        if (naming::is_model_class(*definition)) {
            rows.model_classes.push_back(at);
        }
        if (naming::is_type_class(*definition)) {
            rows.type_declarations.push_back(
                {at.line, at.column, naming::starts_with(definition->name, "_")});
        }
        if (naming::is_exception_class(*definition)) {
            rows.exception_classes.push_back(at);
        }
    }
}

}  // namespace tovra::facts::families::declaration::detail
