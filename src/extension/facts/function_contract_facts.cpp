#include <algorithm>
#include <string>

#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using tovra::facts::families::contract::FunctionContractRow;
using tovra::facts::families::contract::FunctionContractRows;

// Only rows that all have their annotation text are built (see contract_objects).
const std::string& annotation_text(const FunctionContractRow& row) {
    return *row.annotation_text;
}

// The location of the definition and that of the value return are built first. Texts may hold
// lone surrogates (a string annotation's value): they cross as Python holds them.
constexpr auto kFunctionContractFact =
    model("FunctionContractFact",
          field(&FunctionContractRow::name, text),
          early(field(itself, location)),
          field(&FunctionContractRow::category, member("ReturnAnnotationCategory")),
          field(annotation_text, surrogate_text),
          field(&FunctionContractRow::yields, flag),
          early(field(&FunctionContractRow::value_return, optional(location))));

// The tuple of FunctionContractFact, or None when some annotation of the module has no text (then
// no class is fetched).
OwnedRef contract_objects(const ProgramHandle& program, PyObject* path) {
    const FunctionContractRows& rows = program.contract_rows();
    if (std::ranges::any_of(rows, [](const auto& row) { return !row.annotation_text; })) {
        return platform::cpython::none();
    }
    return records<kFunctionContractFact>(rows, Context{path});
}

}  // namespace

constinit const binding::Function function_contract_facts =
    fact_function<"function_contract_facts", contract_objects>();

}  // namespace tovra::extension::facts
