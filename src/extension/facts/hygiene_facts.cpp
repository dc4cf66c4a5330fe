/*
 * Answers the program's hygiene rows as a single HygieneFacts object that holds six tuples of
 * locations.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using HygieneRows = tovra::facts::families::hygiene::HygieneRows;

// All six fields have the same type, so a swapped pair would still compile and build; only the
// order here ties each tuple to its argument.
constexpr auto kHygieneFacts = model("HygieneFacts",
                                     field(&HygieneRows::multiline_docstrings, each(location)),
                                     field(&HygieneRows::generic_raises, each(location)),
                                     field(&HygieneRows::asserts, each(location)),
                                     field(&HygieneRows::swallowing_handlers, each(location)),
                                     field(&HygieneRows::comparison_strings, each(location)),
                                     field(&HygieneRows::comparison_numbers, each(location)));

}  // namespace

// The accessor gives one struct of lists, not a list of rows, hence object and not records.
constinit const binding::Function hygiene_facts =
    fact_function<"hygiene_facts", &ProgramHandle::hygiene_rows, object<kHygieneFacts>>();

}  // namespace tovra::extension::facts
