/*
 * Returns a single PytestModuleFacts object for a whole test module, built from the rows that the
 * program handle supplies.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using TestModuleRows = tovra::facts::families::test_module::TestModuleRows;

// Apart from the first flag, every column is a list of rows reduced to their locations.
constexpr auto kPytestModuleFacts =
    model("PytestModuleFacts",
          field(&TestModuleRows::is_empty_or_docstring_only, flag),
          field(&TestModuleRows::non_dataclass_statements, each(location)),
          field(&TestModuleRows::non_test_functions, each(location)),
          field(&TestModuleRows::test_case_constants, each(location)),
          field(&TestModuleRows::private_assignments_after_tests, each(location)));

}  // namespace

// Uses object where the per-function facts use records: a module has one set of rows, hence one
// object and not a tuple.
constinit const binding::Function test_module_facts =
    fact_function<"test_module_facts", &ProgramHandle::test_module_rows,
                  object<kPytestModuleFacts>>();

}  // namespace tovra::extension::facts
