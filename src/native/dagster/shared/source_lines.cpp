#include "native/dagster/shared/source_lines.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/text/unicode.hpp"

namespace tovra::native::dagster::shared {
namespace {

using platform::text::trim;

std::uint32_t read_line_number(std::uint32_t number) {
    return number == 0 ? 1 : number;
}

std::string_view short_name(std::string_view decorator_line) {
    std::string_view name = decorator_line.substr(1);
    name = name.substr(0, name.find('('));
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

// The change in bracket depth over the text: "(" and "[" open, ")" and "]" close.
std::int64_t depth_change(std::string_view text) {
    std::int64_t change = 0;
    for (const char c : text) {
        if (c == '(' || c == '[') {
            ++change;
        } else if (c == ')' || c == ']') {
            --change;
        }
    }
    return change;
}

}  // namespace

SourceLines::SourceLines(std::string_view source) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) {
            lines_.push_back(source.substr(start));
            break;
        }
        lines_.push_back(source.substr(start, end - start));
        start = end + 1;
    }
}

bool SourceLines::contains(std::uint32_t number) const noexcept {
    return read_line_number(number) <= lines_.size();
}

std::string_view SourceLines::line(std::uint32_t number) const noexcept {
    if (!contains(number)) {
        return {};
    }
    return lines_[read_line_number(number) - 1];
}

std::string_view SourceLines::bare_line(std::uint32_t number) const noexcept {
    std::string_view text = line(number);
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    return text;
}

std::size_t leading_white_space(std::string_view line) {
    return line.size() - platform::text::trim_start(line).size();
}

std::vector<std::string_view> decorators(const SourceLines& lines, std::uint32_t line) {
    std::vector<std::string_view> names;
    // The lines above the definition, those past the end of the source left out.
    const std::uint64_t above = std::min<std::uint64_t>(read_line_number(line) - 1, lines.count());
    for (std::uint64_t number = above; number >= 1; --number) {
        const std::string_view text = trim(lines.line(static_cast<std::uint32_t>(number)));
        if (text.empty()) {
            continue;
        }
        if (text.front() != '@') {
            break;
        }
        names.push_back(short_name(text));
    }
    return names;
}

bool has_decorator(const SourceLines& lines, std::uint32_t line,
                   std::span<const std::string_view> names) {
    const auto found = decorators(lines, line);
    return std::any_of(found.begin(), found.end(), [&](std::string_view decorator) {
        return std::find(names.begin(), names.end(), decorator) != names.end();
    });
}

std::string function_source(const SourceLines& lines, std::uint32_t line) {
    if (!lines.contains(line)) {
        return {};
    }
    const std::uint64_t first = read_line_number(line);
    const std::string_view head = lines.line(line);
    const std::size_t base = leading_white_space(head);
    std::string text(head);
    for (std::uint64_t number = first + 1; number <= lines.count(); ++number) {
        const std::string_view next = lines.line(static_cast<std::uint32_t>(number));
        if (!trim(next).empty() && leading_white_space(next) <= base) {
            break;
        }
        text += '\n';
        text += next;
    }
    return text;
}

std::string signature_source(const SourceLines& lines, std::uint32_t line) {
    if (!lines.contains(line)) {
        return {};
    }
    std::string text;
    std::int64_t depth = 0;
    for (std::uint64_t number = read_line_number(line); number <= lines.count(); ++number) {
        const std::string_view trimmed = trim(lines.line(static_cast<std::uint32_t>(number)));
        text += trimmed;
        if (!trimmed.empty()) {
            depth += depth_change(trimmed);
        }
        if (depth <= 0 && trimmed.find(':') != std::string_view::npos) {
            break;
        }
    }
    return text;
}

std::vector<std::string> positional_parameter_names(const SourceLines& lines,
                                                    std::uint32_t line) {
    const std::string signature = signature_source(lines, line);
    const std::size_t open = signature.find('(');
    if (open == std::string::npos) {
        return {};
    }
    std::string_view parameters = std::string_view(signature).substr(open + 1);
    parameters = parameters.substr(0, parameters.find('*'));
    std::vector<std::string> names;
    while (true) {
        const std::size_t comma = parameters.find(',');
        const std::string_view piece = trim(parameters.substr(0, comma));
        if (!piece.empty() && piece != "/") {
            const std::string_view name = trim(piece.substr(0, piece.find_first_of("=:)")));
            if (name != "self" && name != "cls") {
                names.emplace_back(name);
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        parameters.remove_prefix(comma + 1);
    }
    return names;
}

}  // namespace tovra::native::dagster::shared
