/*
 * Judges modules by name and folder alone, using the context's module parts, scope and role and
 * never the program's statements. The last module part is taken as the file name and the parts
 * before it as folders. Most rules narrow the context first and then leave the exact name
 * comparison and the report to named_file_faults. A context without module parts has no file name
 * and yields no finding.
 */
#include "native/rules/role/file_names.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "native/rules/role/path_questions.hpp"
#include "native/rules/role/role_findings.hpp"
#include "native/rules/role/rule_codes.hpp"

namespace tovra::native::rules::role {
namespace {

constexpr std::array<std::string_view, 4> kRoleFilesOutsideHelpers = {
    "types.py", "models.py", "constants.py", "exceptions.py"};

// The pointer refers into the context, so it is valid only as long as the context's module parts
// are unchanged.
const std::string* file_name(const engine::NativeRuleContext& context) {
    return context.module_parts.empty() ? nullptr : &context.module_parts.back();
}

bool below_helpers(const engine::NativeRuleContext& context) {
    const auto& parts = context.module_parts;
    // The last part is left out of the search because it is the file itself: {"_helpers", "a",
    // "main.py"} matches, {"a", "_helpers"} does not. The emptiness test must come first, since
    // end() - 1 is invalid on an empty list.
    return !parts.empty() && std::find(parts.begin(), parts.end() - 1, "_helpers") != parts.end() - 1;
}

// One finding with the message when the file is named `name`.
engine::RuleStatus named_file_faults(const engine::RuleCall& call, std::string_view name,
                                     std::string_view message, engine::Findings& findings) {
    const std::string* file = file_name(call.context);
    // The comparison is exact and case-sensitive, so "Misc.py" is not "misc.py".
    if (file != nullptr && *file == name) {
        report(call, std::string(message), findings);
    }
    return {};
}

}  // namespace

engine::RuleStatus purpose_hiding_file(const engine::RuleCall& call, engine::Findings& findings) {
    if (call.context.scope == "test") {
        return {};
    }
    return named_file_faults(call, "misc.py", "misc.py hides the module's purpose", findings);
}

engine::RuleStatus helpers_module_file(const engine::RuleCall& call, engine::Findings& findings) {
    return named_file_faults(call, "helpers.py", "use an _helpers/ package", findings);
}

engine::RuleStatus classes_module_file(const engine::RuleCall& call, engine::Findings& findings) {
    return named_file_faults(call, "classes.py", "use a classes/ package", findings);
}

engine::RuleStatus role_file_below_helpers(const engine::RuleCall& call,
                                           engine::Findings& findings) {
    const std::string* file = file_name(call.context);
    // The null test has to stay ahead of the search, which dereferences the file name.
    if (file == nullptr || !below_helpers(call.context) ||
        std::find(kRoleFilesOutsideHelpers.begin(), kRoleFilesOutsideHelpers.end(), *file) ==
            kRoleFilesOutsideHelpers.end()) {
        return {};
    }
    report(call, "reserved role filename '" + *file + "' cannot be nested beneath _helpers/",
           findings);
    return {};
}

engine::RuleStatus main_module_below_helpers(const engine::RuleCall& call,
                                             engine::Findings& findings) {
    if (call.context.module_parts.size() < 2 || !below_helpers(call.context)) {
        return {};
    }
    return named_file_faults(call, "main.py",
                             "_helpers/ packages must not contain main.py orchestration", findings);
}

engine::RuleStatus rule_code_file_name(const engine::RuleCall& call, engine::Findings& findings) {
    const std::string* file = file_name(call.context);
    if (file == nullptr || call.context.role != "rules") {
        return {};
    }
    std::string stem(without_py_suffix(*file));
    // Folds ASCII letters only, independent of the locale, so that "tfr706" and "TFR706" reach
    // is_rule_code as the same text. Other bytes pass unchanged.
    std::transform(stem.begin(), stem.end(), stem.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    if (is_rule_code(stem)) {
        report(call, "rule module filenames must describe their policy, not repeat a rule code",
               findings);
    }
    return {};
}

}  // namespace tovra::native::rules::role
