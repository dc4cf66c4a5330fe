/*
 * Describes each test function of a program, with its parametrization, as nested fact objects and
 * returns them as a tuple. The tables build on one another: a function holds an optional
 * parametrization, which holds its cases, and separately a list of dimensions. A table is a
 * template argument of the one that contains it, so it has to be defined first.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
namespace test_function = tovra::facts::families::test_function;

// The location comes from the case row itself, so each case has its own position apart from that
// of the function.
constexpr auto kParametrizeCaseFact =
    model("ParametrizeCaseFact",
          field(itself, location),
          field(&test_function::ParametrizeCaseRow::constructor, optional(text)),
          field(&test_function::ParametrizeCaseRow::is_dict, flag));

// The cases are built before the class is fetched.
using Parametrize = test_function::ParametrizeRow;
// The cases come last in the table although they are built first; the flags describe the values
// and ids as a whole, not single cases.
constexpr auto kParametrizeFact =
    model("ParametrizeFact",
          field(&Parametrize::argument_count, integer),
          field(&Parametrize::argnames, optional(surrogate_text)),
          field(&Parametrize::has_ids, flag),
          field(&Parametrize::ids_describe_cases, flag),
          field(&Parametrize::values_is_comprehension, flag),
          field(&Parametrize::values_is_literal, flag),
          field(&Parametrize::values_is_empty, flag),
          early(field(&Parametrize::cases, records<kParametrizeCaseFact>)));

using Dimension = test_function::DimensionRow;
// Three kinds of position pass through the same location converter: the dimension's own, the
// optional one of its values, and a list for rule cases, which may be empty.
constexpr auto kParametrizeDimensionFact =
    model("ParametrizeDimensionFact",
          field(itself, location),
          field(&Dimension::parameter_names, each(surrogate_text)),
          field(&Dimension::values_position, optional(location)),
          field(&Dimension::rule_case_positions, each(location)),
          field(&Dimension::values_unverified, flag));

// The argument names and the parametrization are built first; the dimension class is fetched for
// every row, dimensions or not.
using TestFunction = test_function::TestFunctionRow;
// A function without a parametrization has no value in that column, while its dimensions are
// always a tuple, empty if there are none.
constexpr auto kPytestFunctionFact =
    model("PytestFunctionFact",
          field(&TestFunction::name, text),
          field(itself, location),
          early(field(&TestFunction::argument_names, frozen_texts)),
          field(&TestFunction::test_case_annotation, optional(text)),
          early(field(&TestFunction::parametrize, optional(object<kParametrizeFact>))),
          field(&TestFunction::reads_expected_attribute, flag),
          field(&TestFunction::conditional_positions, each(location)),
          field(&TestFunction::dimensions, records<kParametrizeDimensionFact>));

}  // namespace

constinit const binding::Function test_function_facts =
    fact_function<"test_function_facts", &ProgramHandle::test_function_rows,
                  records<kPytestFunctionFact>>();

}  // namespace tovra::extension::facts
