/*
 * Reports declarations that sit in a module whose role is not the one meant for them. Each rule
 * compares the module's role text with its own and then turns rows of the program's declaration
 * facts into position findings under the call's code. Model and exception classes come as ready
 * position lists, while types and constants are filtered row by row. Findings are appended to the
 * caller's list.
 */
#include "native/rules/role/outside_role.hpp"

#include "native/rules/role/role_findings.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::native::rules::role {
namespace {

using engine::Findings;
using engine::RuleCall;
using engine::RuleStatus;

}  // namespace

bool looks_like_constant(std::string_view name) {
    // Settled on the raw text before any decoding: `_LIMIT` and `__all__` stop here.
    if (name.empty() || name.starts_with('_')) {
        return false;
    }
    bool upper = false;
    // The step is the decoded length rather than one byte, so a multi-byte letter is judged whole.
    // `Max` fails at its `a`, while the `_` and `2` of `MAX_2` decide nothing.
    for (std::size_t at = 0; at < name.size();) {
        const auto decoded = platform::text::decode_code_point(name, at);
        if (platform::text::is_lowercase(decoded.value)) {
            return false;
        }
        // Without this memory a name made only of caseless characters would pass.
        upper = upper || platform::text::is_uppercase(decoded.value);
        at += decoded.length;
    }
    return upper;
}

RuleStatus models_outside_role(const RuleCall& call, Findings& findings) {
    if (call.context.role != "models") {
        engine::append_location_faults(call.code, call.program.declaration_rows().model_classes,
                                       findings);
    }
    return {};
}

RuleStatus types_outside_role(const RuleCall& call, Findings& findings) {
    if (call.context.role == "types") {
        return {};
    }
    const bool keeps_private = call.context.role == "helpers";
    for (const auto& declaration : call.program.declaration_rows().type_declarations) {
        if (!(keeps_private && declaration.is_private)) {
            findings.push_back(
                engine::location_fault(call.code, declaration.line, declaration.column));
        }
    }
    return {};
}

RuleStatus constants_outside_role(const RuleCall& call, Findings& findings) {
    if (call.context.role == "constants") {
        return {};
    }
    for (const auto& statement : call.program.declaration_rows().statements) {
        for (const auto& name : statement.names) {
            // Tested per name, so a statement with the names `LOW` and `HIGH` gives two findings
            // at one position.
            if (looks_like_constant(name)) {
                findings.push_back(
                    engine::location_fault(call.code, statement.line, statement.column));
            }
        }
    }
    return {};
}

RuleStatus exceptions_outside_role(const RuleCall& call, Findings& findings) {
    if (call.context.role != "exceptions") {
        engine::append_location_faults(call.code, call.program.declaration_rows().exception_classes,
                                       findings);
    }
    return {};
}

}  // namespace tovra::native::rules::role
