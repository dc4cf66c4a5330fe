/*
 * Describes at compile time how native rows about missing annotations become Python record
 * objects, and offers them as one function. Small models, one per record class, are nested as
 * lists in the model of the whole answer, which is applied to the rows that
 * ProgramHandle::annotation_rows gives.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
namespace annotation = tovra::facts::families::annotation;

// `class_name(name, SourceLocation)`.
constexpr auto named_location(const char* class_name) {
    // Here itself hands the whole row to location, while the name is read from a single member.
    return model(class_name,
                 field(&annotation::NamedLocationRow::name, text),
                 field(itself, location));
}
constexpr auto kMissingParameterAnnotationFact = named_location("MissingParameterAnnotationFact");
constexpr auto kMissingReturnAnnotationFact = named_location("MissingReturnAnnotationFact");
constexpr auto kMissingVariableAnnotationFact = named_location("MissingVariableAnnotationFact");

// Locals need their own model because their row type also carries the literal assignment flag.
constexpr auto kMissingLocalAnnotationFact =
    model("MissingLocalAnnotationFact",
          field(&annotation::LocalAnnotationRow::name, text),
          field(itself, location),
          field(&annotation::LocalAnnotationRow::is_literal_assignment, flag));

// Every list is built before the record class is fetched.
using AnnotationRows = annotation::AnnotationRows;
// Module variables and class attributes share one record class, so only the list they are in tells
// them apart.
constexpr auto kAnnotationFacts =
    model("AnnotationFacts",
          early(field(&AnnotationRows::parameters, records<kMissingParameterAnnotationFact>)),
          early(field(&AnnotationRows::returns, records<kMissingReturnAnnotationFact>)),
          early(field(&AnnotationRows::locals, records<kMissingLocalAnnotationFact>)),
          early(field(&AnnotationRows::module_variables, records<kMissingVariableAnnotationFact>)),
          early(field(&AnnotationRows::class_attributes, records<kMissingVariableAnnotationFact>)));

}  // namespace

constinit const binding::Function annotation_facts =
    fact_function<"annotation_facts", &ProgramHandle::annotation_rows,
                  object<kAnnotationFacts>>();

}  // namespace tovra::extension::facts
