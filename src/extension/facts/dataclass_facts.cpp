#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using tovra::facts::families::dataclass::DataclassRow;
using tovra::facts::program::ProgramHandle;

// DataclassFact(name, SL, field_names, frozen, plain_decorator): the field names are built first,
// then the name, then the location.
OwnedRef dataclass_object(PyObject* type, const DataclassRow& row, PyObject* path) {
    OwnedRef fields = model_objects::frozen_names(row.field_names);
    OwnedRef name = fields ? cpython::new_str(row.name) : OwnedRef();
    OwnedRef location =
        name ? model_objects::location_object(path, row.line, row.column) : OwnedRef();
    if (!location) {
        return {};
    }
    return model_objects::call_model(
        type, [&] { return std::move(name); }, [&] { return std::move(location); },
        [&] { return std::move(fields); }, [&] { return cpython::new_bool(row.frozen); },
        [&] { return cpython::new_bool(row.plain_decorator); });
}

OwnedRef dataclass_objects(const ProgramHandle& program, PyObject* path) {
    return model_objects::record_tuple("DataclassFact", program.dataclass_rows(),
                                       [path](PyObject* type, const DataclassRow& row) {
                                           return dataclass_object(type, row, path);
                                       });
}

constexpr binding::Signature kDataclassFacts{"dataclass_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function dataclass_facts =
    binding::function<kDataclassFacts, dataclass_objects>();

}  // namespace tovra::extension::facts
