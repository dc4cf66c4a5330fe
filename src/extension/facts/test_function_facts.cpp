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
using tovra::facts::families::test_function::DimensionRow;
using tovra::facts::families::test_function::ParametrizeCaseRow;
using tovra::facts::families::test_function::ParametrizeRow;
using tovra::facts::families::test_function::TestFunctionRow;
using tovra::facts::program::ProgramHandle;

// ParametrizeFact(argument count, argnames, has ids, ids describe cases, comprehension, literal,
// empty, tuple of ParametrizeCaseFact): the cases first, then the class.
OwnedRef parametrize_object(PyObject* path, const ParametrizeRow& row) {
    OwnedRef cases = model_objects::record_tuple(
        "ParametrizeCaseFact", row.cases, [path](PyObject* type, const ParametrizeCaseRow& item) {
            return model_objects::call_model(
                type, [&] { return model_objects::location_object(path, item.line, item.column); },
                [&] { return model_objects::optional_name(item.constructor); },
                [&] { return cpython::new_bool(item.is_dict); });
        });
    if (!cases) {
        return {};
    }
    const OwnedRef type = model_objects::model_type("ParametrizeFact");
    return model_objects::call_model(
        type.get(), [&] { return cpython::new_int(row.argument_count); },
        [&] { return model_objects::optional_value(row.argnames); },
        [&] { return cpython::new_bool(row.has_ids); },
        [&] { return cpython::new_bool(row.ids_describe_cases); },
        [&] { return cpython::new_bool(row.values_is_comprehension); },
        [&] { return cpython::new_bool(row.values_is_literal); },
        [&] { return cpython::new_bool(row.values_is_empty); }, [&] { return std::move(cases); });
}

// ParametrizeDimensionFact(location, parameter names, values position, rule-case positions,
// unverified) for each dimension; the class is fetched for every row, dimensions or not.
OwnedRef dimension_objects(PyObject* path, const std::vector<DimensionRow>& dimensions) {
    return model_objects::record_tuple(
        "ParametrizeDimensionFact", dimensions, [path](PyObject* type, const DimensionRow& row) {
            return model_objects::call_model(
                type, [&] { return model_objects::location_object(path, row.line, row.column); },
                [&] { return model_objects::value_tuple(row.parameter_names); },
                [&] { return model_objects::optional_location(path, row.values_position); },
                [&] { return model_objects::location_tuple(path, row.rule_case_positions); },
                [&] { return cpython::new_bool(row.values_unverified); });
        });
}

// PytestFunctionFact(name, location, frozenset of argument names, test_case annotation,
// ParametrizeFact or None, reads expected attribute, conditional positions, dimensions).
OwnedRef test_function_object(PyObject* type, PyObject* path, const TestFunctionRow& row) {
    OwnedRef argument_names = model_objects::frozen_names(row.argument_names);
    OwnedRef parametrize = !argument_names   ? OwnedRef()
                           : row.parametrize ? parametrize_object(path, *row.parametrize)
                                             : cpython::none();
    if (!parametrize) {
        return {};
    }
    return model_objects::call_model(
        type, [&] { return cpython::new_str(row.name); },
        [&] { return model_objects::location_object(path, row.line, row.column); },
        [&] { return std::move(argument_names); },
        [&] { return model_objects::optional_name(row.test_case_annotation); },
        [&] { return std::move(parametrize); },
        [&] { return cpython::new_bool(row.reads_expected_attribute); },
        [&] { return model_objects::location_tuple(path, row.conditional_positions); },
        [&] { return dimension_objects(path, row.dimensions); });
}

OwnedRef test_function_objects(const ProgramHandle& program, PyObject* path) {
    return model_objects::record_tuple("PytestFunctionFact", program.test_function_rows(),
                                       [path](PyObject* type, const TestFunctionRow& row) {
                                           return test_function_object(type, path, row);
                                       });
}

constexpr binding::Signature kTestFunctionFacts{"test_function_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function test_function_facts =
    binding::function<kTestFunctionFacts, test_function_objects>();

}  // namespace tovra::extension::facts
