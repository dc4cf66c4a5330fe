/*
 * Makes a tuple of DataclassFact objects from the program's dataclass rows.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using tovra::facts::families::dataclass::DataclassRow;

// The field names are built first, ahead of the name and the location that precede them in the
// argument list, so when several conversions would fail, theirs is the error the caller sees.
constexpr auto kDataclassFact = model("DataclassFact",
                                      field(&DataclassRow::name, text),
                                      field(itself, location),
                                      early(field(&DataclassRow::field_names, frozen_texts)),
                                      field(&DataclassRow::frozen, flag),
                                      field(&DataclassRow::plain_decorator, flag));

}  // namespace

constinit const binding::Function dataclass_facts =
    fact_function<"dataclass_facts", &ProgramHandle::dataclass_rows, records<kDataclassFact>>();

}  // namespace tovra::extension::facts
