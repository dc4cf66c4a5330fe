#include "facts/support/parameter_mutation_oracle.hpp"

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/parameter_mutation/extract_parameter_mutation.hpp"
#include "facts/mutations/parameter_scan.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::oracles {

families::parameter_mutation::ParameterMutationRows reference_parameter_mutations(
    const platform::python_syntax::Module& module, const positions::LineIndex& lines,
    std::string_view source) {
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(module);
    families::parameter_mutation::ParameterMutationRows rows;
    mutations::for_each_located_mutation(
        walk, common::EnclosingDefinitions(walk, lines, source), lines, source,
        mutations::Occurrences::first_per_parameter,
        [&rows](const mutations::MutatingFunction& function,
                const mutations::ParameterMutation& mutation, positions::LinePosition start) {
            rows.push_back(
                families::parameter_mutation::parameter_mutation_row(function, mutation, start));
        });
    return rows;
}

}  // namespace tovra::facts::oracles
