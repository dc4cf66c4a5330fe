/*
 * Builds the rows for layout rules, which speak about files and folders rather than source
 * positions, and joins names for their messages.
 */
#include "native/rules/role/layout_findings.hpp"

#include "native/rules/layout_paths/path_text.hpp"
#include "native/rules/layout_paths/project_tree.hpp"

namespace tovra::native::rules::role {

engine::NativeFaultRow layout_message_fault(std::string_view code,
                                            const engine::NativeRuleContext& context,
                                            std::string message) {
    // No remediation is given, and the path is the context's own, unchanged; the closing zeros
    // stand for the absent position.
    return {std::string(code), std::move(message), std::nullopt, context.path, 0, 0};
}

engine::NativeFaultRow reported_fault(std::string_view code,
                                      const engine::NativeRuleContext& context,
                                      const std::filesystem::path& path, std::string message,
                                      std::optional<std::string> remediation) {
    std::optional<std::string> relative;
    // A file at src/a.py under the project root is recorded as "src/a.py"; outside the root the
    // path stays empty instead of becoming absolute.
    if (const auto below = layout_paths::relative_within(path, context.project_root)) {
        relative = layout_paths::path_text(*below);
    }
    return {
        std::string(code), std::move(message), std::move(remediation), std::move(relative), 0, 0};
}

std::string natural_list(std::span<const std::string> texts) {
    if (texts.empty()) {
        return {};
    }
    if (texts.size() == 1) {
        return texts.front();
    }
    if (texts.size() == 2) {
        return texts[0] + " and " + texts[1];
    }
    std::string list;
    // Stops before the last text, which the return adds after "and": for a, b, c the loop leaves
    // "a, b, " and the result is "a, b, and c".
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        list += texts[i] + ", ";
    }
    return list + "and " + texts.back();
}

}  // namespace tovra::native::rules::role
