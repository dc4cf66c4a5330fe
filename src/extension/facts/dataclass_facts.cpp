#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using tovra::facts::families::dataclass::DataclassRow;

constexpr auto kDataclassFact = model("DataclassFact",
                                      field(&DataclassRow::name, text),
                                      field(itself, location),
                                      early(field(&DataclassRow::field_names, frozen_texts)),
                                      field(&DataclassRow::frozen, flag),
                                      field(&DataclassRow::plain_decorator, flag));

constexpr binding::Signature kDataclassFacts{"dataclass_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function dataclass_facts =
    fact_function<kDataclassFacts, &ProgramHandle::dataclass_rows, records<kDataclassFact>>();

}  // namespace tovra::extension::facts
