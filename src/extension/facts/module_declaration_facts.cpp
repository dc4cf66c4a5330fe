/*
 * Converts the declaration rows of a module into one ModuleDeclarationFacts object. The tables
 * nest: the outer one holds tuples of statement, call and type declaration objects, each made by
 * its own table, beside plain flags, a count and tuples of locations. Arguments are passed by
 * position, so the order of the lines in a table must match the constructor of its Python class.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
namespace declaration = tovra::facts::families::declaration;

// The names are built first.
using Statement = declaration::ModuleStatementRow;
// Here `early` changes only the order within a row, since `records` has already fetched the class.
// The names are still passed as the ninth argument.
constexpr auto kModuleStatementFact =
    model("ModuleStatementFact",
          field(itself, location),
          field(&Statement::is_import, flag),
          field(&Statement::is_assignment, flag),
          field(&Statement::is_type_statement, flag),
          field(&Statement::is_type_checking_imports, flag),
          field(&Statement::is_model_class, flag),
          field(&Statement::is_type_class, flag),
          field(&Statement::is_exception_class, flag),
          early(field(&Statement::names, each(text))),
          field(&Statement::function_name, optional(text)),
          field(&Statement::class_name, optional(text)),
          field(&Statement::has_dataclass_decorator, flag),
          field(&Statement::is_string_expression, flag),
          field(&Statement::assigns_all, flag),
          field(&Statement::is_rule_function, flag),
          field(&Statement::is_nonexecuting_guard, flag));

// A call inside the module's `main` function.
constexpr auto kMainCallFact = model("NamedCallFact",
                                      field(itself, location),
                                      field(&declaration::NamedCallRow::callee, optional(text)));

constexpr auto kTypeDeclarationFact =
    model("TypeDeclarationFact",
          field(itself, location),
          field(&declaration::TypeDeclarationRow::is_private, flag));

// The statements are built before the record class is fetched.
using DeclarationRows = declaration::ModuleDeclarationRows;
// The two ways of making tuples differ in their lookups: `each(location)` fetches SourceLocation
// once per position, so two model classes mean two lookups and an empty list none, while `records`
// fetches its class once even for no rows. The entry names become a frozenset, which drops their
// order and any repeats.
constexpr auto kModuleDeclarationFacts =
    model("ModuleDeclarationFacts",
          early(field(&DeclarationRows::statements, records<kModuleStatementFact>)),
          field(&DeclarationRows::is_empty_or_docstring_only, flag),
          field(&DeclarationRows::is_pure_reexport, flag),
          field(&DeclarationRows::top_level_class_count, integer),
          field(&DeclarationRows::all_assignments, each(location)),
          field(&DeclarationRows::import_time_calls, each(location)),
          field(&DeclarationRows::main_entry_names, frozen_texts),
          field(&DeclarationRows::main_calls, records<kMainCallFact>),
          field(&DeclarationRows::model_classes, each(location)),
          field(&DeclarationRows::type_declarations, records<kTypeDeclarationFact>),
          field(&DeclarationRows::exception_classes, each(location)));

}  // namespace

// Uses `object` and not `records`, as the rows are one aggregate and the result is a single
// object. The table can be a template argument because it is a constexpr object with static
// storage.
constinit const binding::Function module_declaration_facts =
    fact_function<"module_declaration_facts", &ProgramHandle::declaration_rows,
                  object<kModuleDeclarationFacts>>();

}  // namespace tovra::extension::facts
