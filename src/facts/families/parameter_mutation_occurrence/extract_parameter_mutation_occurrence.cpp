/*
 * Builds the row of a single mutation, copying what the scan found and looking up by name how the
 * function declares the parameter.
 */
#include "facts/families/parameter_mutation_occurrence/extract_parameter_mutation_occurrence.hpp"

#include <stdexcept>


namespace tovra::facts::families::parameter_mutation_occurrence {
namespace {

namespace ps = platform::python_syntax;

// How `name` is declared among the parameters: the kind of its last declaration, the groups
// taken in the order positional-only, regular, keyword-only, `*`, `**`.
std::string_view parameter_kind(const ps::Parameters& parameters, std::string_view name) {
    std::string_view kind;
    // A match overwrites `kind` instead of ending the search, so the order of the calls below
    // decides: a name found in both `args` and `kwonly` comes out as "keyword_only". The null test
    // is for `vararg` and `kwarg`, which are single pointers and may be absent.
    const auto look = [&](const ps::Parameter* parameter, std::string_view text) {
        if (parameter != nullptr && parameter->name == name) {
            kind = text;
        }
    };
    for (const ps::Parameter* parameter : parameters.posonly) {
        look(parameter, "positional_only");
    }
    for (const ps::Parameter* parameter : parameters.args) {
        look(parameter, "positional_or_keyword");
    }
    for (const ps::Parameter* parameter : parameters.kwonly) {
        look(parameter, "keyword_only");
    }
    look(parameters.vararg, "vararg");
    look(parameters.kwarg, "kwarg");
    // Each label is non-empty, so an empty `kind` means that no declaration matched.
    if (kind.empty()) {
        // The scan chooses only names among the parameters.
        throw std::logic_error("a mutated parameter that the function does not declare");
    }
    return kind;
}

}  // namespace

ParameterMutationOccurrenceRow occurrence_row(const mutations::MutatingFunction& function,
                                              const mutations::ParameterMutation& mutation,
                                              positions::LinePosition start) {
    // Designated initializers must follow the order in which the struct declares its fields.
    return {
        .function_name = std::string(function.function->name),
        .parameter_name = std::string(mutation.parameter),
        .parameter_kind =
            std::string(parameter_kind(*function.function->parameters, mutation.parameter)),
        .line = start.line,
        .column = start.column,
        .is_returned = mutation.is_returned,
        .is_dunder = function.is_dunder,
        .is_setter = function.is_setter,
    };
}

}  // namespace tovra::facts::families::parameter_mutation_occurrence
