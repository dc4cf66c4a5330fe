/*
 * Builds the questions that path rules ask about the project and reads their answers. A question
 * is a kind, a path and a further text, and the answer is looked up in the rule context, so
 * nothing here touches the file system itself. The same context must yield the same question text
 * each time.
 */
#include "native/rules/role/path_questions.hpp"

namespace tovra::native::rules::role {
namespace {

// How many "/"-separated segments the text has.
std::size_t segment_count(std::string_view path) {
    // Starts at one because n separators bound n + 1 segments; even an empty text counts as one.
    std::size_t count = 1;
    for (const char c : path) {
        count += c == '/' ? 1 : 0;
    }
    return count;
}

// The first `count` segments of the path, without the separator after them.
std::string_view leading_segments(std::string_view path, std::size_t count) {
    std::size_t end = 0;
    std::size_t from = 0;
    for (std::size_t seen = 0; seen < count; ++seen) {
        end = path.find('/', from);
        if (end == std::string_view::npos) {
            // The path has no further separator, so the whole of it is the answer.
            return path;
        }
        from = end + 1;
    }
    return path.substr(0, end);
}

}  // namespace

std::string_view without_py_suffix(std::string_view text) {
    return text.ends_with(".py") ? text.substr(0, text.size() - 3) : text;
}

engine::NativeProjectQuery package_anchor_query(const engine::NativeRuleContext& context,
                                                std::size_t index) {
    const std::size_t segments = segment_count(context.path);
    const std::size_t depth = context.module_parts.size();
    // The comparison keeps the unsigned subtraction from wrapping when the path has no more
    // segments than the module. With `src/app/pkg/mod.py` and the parts `pkg`, `mod.py` it is 4 -
    // 2 = 2, so the prefix is `src/app` and index 0 asks about `src/app/pkg`.
    const std::size_t prefix_segments = segments > depth ? segments - depth : 0;
    std::string path(prefix_segments == 0 ? std::string_view()
                                          : leading_segments(context.path, prefix_segments));
    for (std::size_t i = 0; i <= index && i < depth; ++i) {
        // No separator goes before the first part when there is no prefix, or the path would begin
        // with `/`.
        if (i != 0 || prefix_segments != 0) {
            path += '/';
        }
        path += context.module_parts[i];
    }
    return {"package_anchor", std::move(path), context.path};
}

engine::NativeProjectQuery entry_directory_query(const engine::NativeRuleContext& context) {
    return {"is_dir", std::string(without_py_suffix(context.path)), ""};
}

engine::NativeProjectQuery custom_rule_coverage_query() {
    return {"custom_rule_coverage", "", ""};
}

bool observed_bool(const engine::NativeRuleContext& context,
                   const engine::NativeProjectQuery& query) {
    return engine::is_true_answer(context.observation(query));
}

}  // namespace tovra::native::rules::role
