#include "facts/families/parameter_mutation/extract_parameter_mutation.hpp"

#include "facts/mutations/parameter_scan.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::families::parameter_mutation {
namespace {

namespace ps = platform::python_syntax;

ParameterMutationRows rows_of(const syntax::NodesWithParents& walk,
                              const positions::LineIndex& lines, std::string_view source) {
    ParameterMutationRows rows;
    mutations::for_each_located_mutation(
        walk, lines, source, mutations::Occurrences::first_per_parameter,
        [&rows](const mutations::MutatingFunction& function,
                const mutations::ParameterMutation& mutation, positions::LinePosition start) {
            rows.push_back({
                .function_name = std::string(function.function->name),
                .parameter_name = std::string(mutation.parameter),
                .line = start.line,
                .column = start.column,
                .is_returned = mutation.is_returned,
                .is_dunder = function.is_dunder,
                .is_setter = function.is_setter,
            });
        });
    return rows;
}

}  // namespace

ParameterMutationRows parameter_mutation_rows(const ps::Module& module,
                                              const positions::LineIndex& lines,
                                              std::string_view source) {
    return rows_of(syntax::breadth_first_with_parents(module), lines, source);
}

ParameterMutationRows parameter_mutation_rows(const program::ProgramData& program) {
    return rows_of(program.module_nodes(), program.lines, program.parsed.source());
}

}  // namespace tovra::facts::families::parameter_mutation
