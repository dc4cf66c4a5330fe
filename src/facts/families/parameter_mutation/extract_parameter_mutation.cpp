/*
 * Turns one scan for in-place parameter changes into two lists: a row per function and parameter,
 * and a row per mutating node. The lambda given to the scan fills both from the same arguments, so
 * the two lists agree on places and flags.
 */
#include "facts/families/parameter_mutation/extract_parameter_mutation.hpp"

#include <algorithm>
#include <vector>

#include "facts/families/parameter_mutation_occurrence/extract_parameter_mutation_occurrence.hpp"
#include "facts/program/parsed_program.hpp"

namespace tovra::facts::families::parameter_mutation {

ParameterMutationRow parameter_mutation_row(const mutations::MutatingFunction& function,
                                            const mutations::ParameterMutation& mutation,
                                            positions::LinePosition start) {
    return {
        .function_name = std::string(function.function->name),
        .parameter_name = std::string(mutation.parameter),
        .line = start.line,
        .column = start.column,
        .is_returned = mutation.is_returned,
        .is_dunder = function.is_dunder,
        .is_setter = function.is_setter,
    };
}

ParameterMutationFamilies extract_parameter_mutations(const program::ParsedProgram& program) {
    ParameterMutationFamilies rows;
    // The mutations come function by function; the parameters met so far in the current one.
    const mutations::MutatingFunction* current = nullptr;
    std::vector<std::string_view> met;
    mutations::for_each_located_mutation(
        program.module_nodes(), *program.enclosing_definitions(), program.lines,
        program.parsed.source(), mutations::Occurrences::every,
        [&](const mutations::MutatingFunction& function,
            const mutations::ParameterMutation& mutation, positions::LinePosition start) {
            // Functions are told apart by address, not by name, so two functions of the same name
            // each get their own rows. This needs the scan to pass the same object for all
            // mutations of one function.
            if (&function != current) {
                current = &function;
                met.clear();
            }
            // When a function changes `a`, `b` and `a` again, the first list gets two rows and the
            // second gets three.
            if (std::ranges::find(met, mutation.parameter) == met.end()) {
                met.push_back(mutation.parameter);
                rows.first.push_back(parameter_mutation_row(function, mutation, start));
            }
            rows.second.push_back(
                parameter_mutation_occurrence::occurrence_row(function, mutation, start));
        });
    return rows;
}

}  // namespace tovra::facts::families::parameter_mutation
