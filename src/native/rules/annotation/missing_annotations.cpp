/*
 * Turns the program's annotation rows into findings with a message. Each rule picks one group of
 * rows and the wording around the name, and four of them hand both to a shared loop. The rule for
 * locals has its own loop because it must skip some rows. None of them has an error path, so each
 * reports success even when there are no rows.
 */
#include "native/rules/annotation/missing_annotations.hpp"

#include <string>
#include <string_view>

namespace tovra::native::rules::annotation {
namespace {

using engine::Findings;
using engine::RuleCall;
using engine::RuleStatus;

// The name quoted between the two texts, built in one allocation.
std::string named_message(std::string_view before, std::string_view name, std::string_view after) {
    std::string text;
    // The extra 2 is for the two quote characters. "function ", "run" and " must define a return
    // type annotation" become "function 'run' must define a return type annotation".
    text.reserve(before.size() + name.size() + after.size() + 2);
    text.append(before).append(1, '\'').append(name).append(1, '\'').append(after);
    return text;
}

// One finding per row, its message the row's quoted name between the two texts.
template <class Rows>
void report_names(const RuleCall& call, const Rows& rows, std::string_view before,
                  std::string_view after, Findings& findings) {
    for (const auto& row : rows) {
        // The code comes from the call and not from the rule function, so a finding carries the
        // code the rule was asked for.
        findings.push_back(engine::message_fault(call.code, named_message(before, row.name, after),
                                                 row.line, row.column));
    }
}

constexpr std::string_view kTypeAnnotation = " must define a type annotation";

}  // namespace

RuleStatus unannotated_parameters(const RuleCall& call, Findings& findings) {
    report_names(call, call.program.annotation_rows().parameters, "function parameter ",
                 kTypeAnnotation, findings);
    return {};
}

RuleStatus missing_return_annotations(const RuleCall& call, Findings& findings) {
    report_names(call, call.program.annotation_rows().returns, "function ",
                 " must define a return type annotation", findings);
    return {};
}

RuleStatus unannotated_module_variables(const RuleCall& call, Findings& findings) {
    report_names(call, call.program.annotation_rows().module_variables, "module-level variable ",
                 kTypeAnnotation, findings);
    return {};
}

RuleStatus unannotated_class_attributes(const RuleCall& call, Findings& findings) {
    report_names(call, call.program.annotation_rows().class_attributes, "class attribute ",
                 kTypeAnnotation, findings);
    return {};
}

RuleStatus unannotated_locals(const RuleCall& call, Findings& findings) {
    for (const auto& local : call.program.annotation_rows().locals) {
        // The filter is applied here, so the rows also hold literal assignments, and their number
        // can exceed the number of findings.
        if (!local.is_literal_assignment) {
            findings.push_back(engine::message_fault(
                call.code,
                named_message("local variable ", local.name,
                              " must define a type annotation on first binding"),
                local.line, local.column));
        }
    }
    return {};
}

}  // namespace tovra::native::rules::annotation
