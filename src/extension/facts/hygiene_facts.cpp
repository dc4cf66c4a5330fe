#include <vector>

#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using tovra::facts::families::hygiene::HygieneRows;
using tovra::facts::program::ProgramHandle;

// HygieneFacts with a tuple of SourceLocation for each of the six lists, in field order; the
// record class is fetched first.
OwnedRef hygiene_facts_object(const ProgramHandle& program, PyObject* path) {
    const HygieneRows& rows = program.hygiene_rows();
    const OwnedRef type = model_objects::model_type("HygieneFacts");
    if (!type) {
        return {};
    }
    std::vector<OwnedRef> lists;
    for (const auto* positions :
         {&rows.multiline_docstrings, &rows.generic_raises, &rows.asserts,
          &rows.swallowing_handlers, &rows.comparison_strings, &rows.comparison_numbers}) {
        lists.push_back(model_objects::location_tuple(path, *positions));
        if (!lists.back()) {
            return {};
        }
    }
    return cpython::call(type.get(), {lists[0].get(), lists[1].get(), lists[2].get(),
                                      lists[3].get(), lists[4].get(), lists[5].get()});
}

constexpr binding::Signature kHygieneFacts{"hygiene_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function hygiene_facts =
    binding::function<kHygieneFacts, hygiene_facts_object>();

}  // namespace tovra::extension::facts
