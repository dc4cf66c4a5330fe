/*
 * Goes once through the top-level statements of a module and turns each class that carries a
 * dataclass decorator into a row. The decorator found for a class is the one used to judge both
 * the frozen flag and the plain spelling, while the field names come from the class body alone.
 * Classes nested in functions, other classes or `if` blocks are not reached.
 */
#include "facts/families/dataclass/extract_dataclass.hpp"

#include "facts/common/module_source.hpp"
#include "facts/naming/classes.hpp"
#include "facts/naming/names.hpp"
#include "facts/program/parsed_program.hpp"

namespace tovra::facts::families::dataclass {
namespace {

namespace python_syntax = platform::python_syntax;

std::vector<std::string> field_names(const python_syntax::ClassDef& definition) {
    std::vector<std::string> names;
    for (const python_syntax::Statement* statement : definition.body) {
        // Only annotated statements count: `x: int` and `x: int = 0` both give `x`, while `x = 0`
        // gives nothing.
        const auto* annotated = statement->as<python_syntax::AnnAssign>();
        if (annotated == nullptr) {
            continue;
        }
        // An annotated target may also be an attribute or a subscript, which names no field.
        if (const auto* name = annotated->target->as<python_syntax::Name>()) {
            names.emplace_back(name->id);
        }
    }
    return names;
}

// The first `frozen=` keyword of a decorator call decides, when its value is True or False.
bool is_frozen(const python_syntax::Expression& decorator) {
    const auto* call = decorator.as<python_syntax::Call>();
    // A bare `@dataclass` has no arguments to read, so it counts as not frozen.
    if (call == nullptr) {
        return false;
    }
    for (const python_syntax::Keyword* keyword : call->arguments.keywords) {
        if (keyword->arg == "frozen") {
            const auto* value = keyword->value->as<python_syntax::BooleanLiteral>();
            // Anything but a literal counts as not frozen: `frozen=flag` gives false even if
            // `flag` is true at run time.
            return value != nullptr && value->value;
        }
    }
    return false;
}

}  // namespace

DataclassRows dataclass_rows(const program::ParsedProgram& program) {
    const python_syntax::Module& module = program.parsed.module();
    const common::ModuleSource located{module, program.lines, program.parsed.source()};
    DataclassRows rows;
    for (const python_syntax::Statement* statement : module.body) {
        const auto* definition = statement->as<python_syntax::ClassDef>();
        // Null stands both for a statement that is no class and for a class without such a
        // decorator, so one test below skips both.
        const auto* decorator =
            definition != nullptr ? naming::dataclass_decorator(*definition) : nullptr;
        if (decorator == nullptr) {
            continue;
        }
        const positions::LinePosition at = located.start(*statement);
        rows.push_back({std::string(definition->name), field_names(*definition), at.line, at.column,
                        is_frozen(*decorator->expression),
                        naming::decorator_name(*decorator->expression) == "dataclass"});
    }
    return rows;
}

}  // namespace tovra::facts::families::dataclass
