/*
 * Walks the top-level statements of a root module that has "_classes" among its module parts, and
 * reports those outside the few permitted kinds.
 */
#include "native/dagster/boundaries/private_classes_shape.hpp"

#include <algorithm>

namespace tovra::native::dagster::boundaries {

rules::engine::RuleStatus private_classes_shape(const rules::engine::RuleCall& call,
                                                rules::engine::Findings& findings) {
    const auto& parts = call.context.module_parts;
    if (call.context.scope != "root" ||
        std::find(parts.begin(), parts.end(), "_classes") == parts.end()) {
        return {};
    }
    for (const auto& statement : call.program.declaration_rows().statements) {
        // The name is tested for presence before it is read. Statements that carry no class name,
        // such as assignments, can pass only through the other three exemptions.
        const bool private_class = statement.class_name && statement.class_name->starts_with('_');
        if (!statement.is_import && !statement.is_type_checking_imports &&
            !statement.is_string_expression && !private_class) {
            findings.push_back(
                rules::engine::location_fault(call.code, statement.line, statement.column));
        }
    }
    return {};
}

}  // namespace tovra::native::dagster::boundaries
