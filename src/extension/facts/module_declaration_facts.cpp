#include <vector>

#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
namespace declaration = tovra::facts::families::declaration;
using cpython::OwnedRef;
using model_objects::call_model;
using model_objects::location_object;
using model_objects::location_tuple;
using model_objects::model_type;
using model_objects::optional_name;
using model_objects::record_tuple;
using tovra::facts::program::ProgramHandle;

OwnedRef flag(bool value) {
    return cpython::new_bool(value);
}

// ModuleStatementFact(SL, the seven classification flags, names, function_name, class_name,
// has_dataclass_decorator, is_string_expression, assigns_all, is_rule_function,
// is_nonexecuting_guard): the names are built first, then the location, then the rest.
OwnedRef statement_object(PyObject* type, const declaration::ModuleStatementRow& row,
                          PyObject* path) {
    OwnedRef names = model_objects::name_tuple(row.names);
    OwnedRef location = names ? location_object(path, row.line, row.column) : OwnedRef();
    if (!location) {
        return {};
    }
    return call_model(
        type, [&] { return std::move(location); }, [&] { return flag(row.is_import); },
        [&] { return flag(row.is_assignment); }, [&] { return flag(row.is_type_statement); },
        [&] { return flag(row.is_type_checking_imports); },
        [&] { return flag(row.is_model_class); }, [&] { return flag(row.is_type_class); },
        [&] { return flag(row.is_exception_class); }, [&] { return std::move(names); },
        [&] { return optional_name(row.function_name); },
        [&] { return optional_name(row.class_name); },
        [&] { return flag(row.has_dataclass_decorator); },
        [&] { return flag(row.is_string_expression); }, [&] { return flag(row.assigns_all); },
        [&] { return flag(row.is_rule_function); },
        [&] { return flag(row.is_nonexecuting_guard); });
}

// NamedCallFact(SL, callee) of each call inside the module's `main` function.
OwnedRef named_call_facts(const std::vector<declaration::NamedCallRow>& rows, PyObject* path) {
    return record_tuple("NamedCallFact", rows, [path](PyObject* type, const auto& row) {
        return call_model(
            type, [&] { return location_object(path, row.line, row.column); },
            [&] { return optional_name(row.callee); });
    });
}

// TypeDeclarationFact(SL, is_private) of each declared type.
OwnedRef type_declaration_facts(const std::vector<declaration::TypeDeclarationRow>& rows,
                                PyObject* path) {
    return record_tuple("TypeDeclarationFact", rows, [path](PyObject* type, const auto& row) {
        return call_model(
            type, [&] { return location_object(path, row.line, row.column); },
            [&] { return flag(row.is_private); });
    });
}

// ModuleDeclarationFacts(statements, is_empty_or_docstring_only, is_pure_reexport,
// top_level_class_count, all_assignments, import_time_calls, main_entry_names, main_calls,
// model_classes, type_declarations, exception_classes): the statements first, then the class,
// then the other parts in that order.
OwnedRef module_declaration_facts_object(const ProgramHandle& program, PyObject* path) {
    const declaration::ModuleDeclarationRows& rows = program.declaration_rows();
    OwnedRef statements = record_tuple(
        "ModuleStatementFact", rows.statements,
        [path](PyObject* type, const auto& row) { return statement_object(type, row, path); });
    const OwnedRef type = statements ? model_type("ModuleDeclarationFacts") : OwnedRef();
    return call_model(
        type.get(), [&] { return std::move(statements); },
        [&] { return flag(rows.is_empty_or_docstring_only); },
        [&] { return flag(rows.is_pure_reexport); },
        [&] { return cpython::new_int(rows.top_level_class_count); },
        [&] { return location_tuple(path, rows.all_assignments); },
        [&] { return location_tuple(path, rows.import_time_calls); },
        [&] { return model_objects::frozen_names(rows.main_entry_names); },
        [&] { return named_call_facts(rows.main_calls, path); },
        [&] { return location_tuple(path, rows.model_classes); },
        [&] { return type_declaration_facts(rows.type_declarations, path); },
        [&] { return location_tuple(path, rows.exception_classes); });
}

constexpr binding::Signature kModuleDeclarationFacts{"module_declaration_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function module_declaration_facts =
    binding::function<kModuleDeclarationFacts, module_declaration_facts_object>();

}  // namespace tovra::extension::facts
