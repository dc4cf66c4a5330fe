#include <algorithm>

#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using tovra::facts::families::contract::FunctionContractRow;
using tovra::facts::families::contract::FunctionContractRows;
using tovra::facts::program::ProgramHandle;

// FunctionContractFact(name, SL, category, text, yields, SL of the value return or None): the
// location of the definition first, then that of the value return, then the other arguments in
// order. Texts may hold lone surrogates (a string annotation's value): they cross as Python holds
// them.
OwnedRef contract_object(PyObject* type, PyObject* path, const FunctionContractRow& row) {
    OwnedRef location = model_objects::location_object(path, row.line, row.column);
    OwnedRef value_return =
        !location ? OwnedRef()
        : row.value_return
            ? model_objects::location_object(path, row.value_return->line, row.value_return->column)
            : cpython::none();
    if (!value_return) {
        return {};
    }
    return model_objects::call_model(
        type, [&] { return cpython::new_str(row.name); }, [&] { return std::move(location); },
        [&] { return model_objects::type_member("ReturnAnnotationCategory", row.category); },
        [&] { return cpython::new_str_surrogates(*row.annotation_text); },
        [&] { return cpython::new_bool(row.yields); }, [&] { return std::move(value_return); });
}

// The tuple of FunctionContractFact, or None when some annotation of the module has no text (then
// no class is fetched).
OwnedRef contract_objects(const ProgramHandle& program, PyObject* path) {
    const FunctionContractRows& rows = program.contract_rows();
    if (std::ranges::any_of(rows, [](const auto& row) { return !row.annotation_text; })) {
        return cpython::none();
    }
    return model_objects::record_tuple("FunctionContractFact", rows,
                                       [path](PyObject* type, const FunctionContractRow& row) {
                                           return contract_object(type, path, row);
                                       });
}

constexpr binding::Signature kFunctionContractFacts{"function_contract_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function function_contract_facts =
    binding::function<kFunctionContractFacts, contract_objects>();

}  // namespace tovra::extension::facts
