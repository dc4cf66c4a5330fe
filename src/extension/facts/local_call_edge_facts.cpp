/*
 * Makes a LocalCallEdgeFact for each local call edge of the program and answers them as a tuple.
 * The caller is described by a definition identity, the callee by a qualified reference.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/facts/model_objects/rule_authoring_objects.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using tovra::facts::families::rule_call::LocalCallEdgeRow;

// The caller's class is None when the row has none.
constexpr auto kLocalCallEdgeFact =
    model("LocalCallEdgeFact",
          field(itself, location),
          field(&LocalCallEdgeRow::caller, referred(object<kDefinitionIdentity>)),
          field(&LocalCallEdgeRow::caller_class, optional(object<kDefinitionIdentity>)),
          field(&LocalCallEdgeRow::callee, referred(object<kQualifiedReference>)),
          field(&LocalCallEdgeRow::in_loop, flag));

}  // namespace

constinit const binding::Function local_call_edge_facts =
    fact_function<"local_call_edge_facts", &ProgramHandle::local_call_edge_rows,
                  records<kLocalCallEdgeFact>>();

}  // namespace tovra::extension::facts
