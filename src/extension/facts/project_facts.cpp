#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"
#include "facts/families/project/extract_project.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
namespace project = tovra::facts::families::project;

constexpr auto kProjectFunctionFact =
    model("ProjectFunctionFact",
          field(&project::ProjectFunctionRow::name, text),
          field(&project::ProjectFunctionRow::meaningful_result, flag));

constexpr auto kDiscardedProjectCallFact =
    model("DiscardedProjectCallFact",
          field(itself, location),
          field(&project::DiscardedCallRow::qualifier, optional(text)),
          field(&project::DiscardedCallRow::callee, text));

// The calls are built before their class is fetched.
constexpr auto kProjectCallFacts =
    model("ProjectCallFacts",
          early(field(&project::ProjectRows::discarded_calls, records<kDiscardedProjectCallFact>)));

// (tuple of ProjectFunctionFact, ProjectCallFacts).
constexpr auto kProjectFacts =
    plain_tuple(field(&project::ProjectRows::functions, records<kProjectFunctionFact>),
                field(itself, object<kProjectCallFacts>));

// The rows are extracted afresh on every call, not taken from the program's stored family, by a
// visit of each function that makes none of the walks the program shares.
project::ProjectRows project_rows(const ProgramHandle& program) {
    return project::project_facts_by_function(program.data());
}

}  // namespace

constinit const binding::Function project_facts =
    fact_function<"project_facts", project_rows, object<kProjectFacts>>();

}  // namespace tovra::extension::facts
