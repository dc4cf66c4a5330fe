#include "native/dagster/shared/source_lines.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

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

// The first position in the ascending list at or after `from`, or `limit` when there is none
// before `limit`.
std::size_t first_at_or_after(const std::vector<std::size_t>& positions, std::size_t from,
                              std::size_t limit) {
    const auto found = std::lower_bound(positions.begin(), positions.end(), from);
    return found != positions.end() && *found < limit ? *found : limit;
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

SignatureIndex::SignatureIndex(const SourceLines& lines) {
    const std::size_t count = lines.count();
    starts_.reserve(count + 1);
    // depths[m] is the bracket depth after the first m lines; colons[m] whether line m holds ":".
    std::vector<std::int64_t> depths(count + 1, 0);
    std::vector<bool> colons(count, false);
    for (std::size_t index = 0; index < count; ++index) {
        const std::string_view trimmed = trim(lines.line(static_cast<std::uint32_t>(index + 1)));
        starts_.push_back(joined_.size());
        joined_ += trimmed;
        depths[index + 1] = depths[index] + depth_change(trimmed);
        colons[index] = trimmed.find(':') != std::string_view::npos;
    }
    starts_.push_back(joined_.size());

    // A signature starting at line L ends at the first line m >= L that holds ":" and after
    // which the depth is at most the depth before L. Going upward, the stack keeps the lines
    // with ":" that can still be such a first line for some start: nearer lines on top, their
    // depths strictly rising towards the top, so the nearest line deep enough is found by a
    // binary search.
    last_lines_.assign(count, count == 0 ? 0 : count - 1);
    std::vector<std::pair<std::int64_t, std::size_t>> stack;
    for (std::size_t index = count; index-- > 0;) {
        if (colons[index]) {
            const std::int64_t depth = depths[index + 1];
            while (!stack.empty() && stack.back().first >= depth) {
                stack.pop_back();
            }
            stack.emplace_back(depth, index);
        }
        const auto beyond = std::upper_bound(
            stack.begin(), stack.end(), depths[index],
            [](std::int64_t limit, const auto& entry) { return limit < entry.first; });
        if (beyond != stack.begin()) {
            last_lines_[index] = std::prev(beyond)->second;
        }
    }

    for (std::size_t position = 0; position < joined_.size(); ++position) {
        switch (joined_[position]) {
            case '(':
                opens_.push_back(position);
                break;
            case '*':
                stars_.push_back(position);
                break;
            case ',':
                commas_.push_back(position);
                break;
            case '=':
            case ':':
            case ')':
                name_ends_.push_back(position);
                break;
            default:
                break;
        }
    }
    for (std::size_t index = 0; index + 1 < commas_.size(); ++index) {
        const Piece piece = read_piece(commas_[index] + 1, commas_[index + 1]);
        if (piece.kept) {
            kept_between_.push_back(index);
            names_between_.push_back(piece.name);
        }
    }
}

SignatureIndex::Span SignatureIndex::span(std::uint32_t line) const noexcept {
    const std::size_t first = read_line_number(line) - 1;
    if (first >= last_lines_.size()) {
        return {};
    }
    return {starts_[first], starts_[last_lines_[first] + 1]};
}

std::string_view SignatureIndex::text(std::uint32_t line) const noexcept {
    const Span range = span(line);
    return std::string_view(joined_).substr(range.begin, range.end - range.begin);
}

// One piece of a parameter list read as `positional_parameter_names` reads it: kept unless it is
// empty, "/", or named "self" or "cls".
SignatureIndex::Piece SignatureIndex::read_piece(std::size_t begin, std::size_t end) const {
    const std::string_view piece =
        trim(std::string_view(joined_).substr(begin, end - begin));
    if (piece.empty() || piece == "/") {
        return {};
    }
    const std::size_t piece_begin = static_cast<std::size_t>(piece.data() - joined_.data());
    const std::size_t piece_end = piece_begin + piece.size();
    const std::size_t cut = first_at_or_after(name_ends_, piece_begin, piece_end);
    const std::string_view name =
        trim(std::string_view(joined_).substr(piece_begin, cut - piece_begin));
    if (name == "self" || name == "cls") {
        return {};
    }
    return {true, name};
}

// The first and last pieces of a list depend on where the list starts and stops; many
// signatures can share one (all those that run to the end of the source share their last).
SignatureIndex::Piece SignatureIndex::read_edge_piece(std::size_t begin, std::size_t end) {
    const auto key = std::make_pair(begin, end);
    const auto found = edge_pieces_.find(key);
    if (found != edge_pieces_.end()) {
        return found->second;
    }
    const Piece piece = read_piece(begin, end);
    edge_pieces_.emplace(key, piece);
    return piece;
}

std::optional<std::string_view> SignatureIndex::sole_positional_parameter(std::uint32_t line) {
    const Span range = span(line);
    const std::size_t open = first_at_or_after(opens_, range.begin, range.end);
    if (open == range.end) {
        return std::nullopt;
    }
    // The parameters: after the first "(", up to the first "*" or the end of the signature.
    const std::size_t begin = open + 1;
    const std::size_t end = first_at_or_after(stars_, begin, range.end);
    const auto first_comma = std::lower_bound(commas_.begin(), commas_.end(), begin);
    const auto end_comma = std::lower_bound(first_comma, commas_.end(), end);
    if (first_comma == end_comma) {
        const Piece only = read_edge_piece(begin, end);
        return only.kept ? std::optional<std::string_view>(only.name) : std::nullopt;
    }
    const std::size_t first_index = static_cast<std::size_t>(first_comma - commas_.begin());
    const std::size_t last_index = static_cast<std::size_t>(end_comma - commas_.begin()) - 1;
    const Piece first = read_edge_piece(begin, commas_[first_index]);
    const Piece last = read_edge_piece(commas_[last_index] + 1, end);
    // The pieces between the first and last comma of the list, kept ones only.
    const auto kept_begin =
        std::lower_bound(kept_between_.begin(), kept_between_.end(), first_index);
    const auto kept_end = std::lower_bound(kept_begin, kept_between_.end(), last_index);
    const std::size_t kept = static_cast<std::size_t>(kept_end - kept_begin) +
                             (first.kept ? 1 : 0) + (last.kept ? 1 : 0);
    if (kept != 1) {
        return std::nullopt;
    }
    if (first.kept) {
        return first.name;
    }
    if (last.kept) {
        return last.name;
    }
    return names_between_[static_cast<std::size_t>(kept_begin - kept_between_.begin())];
}

FunctionSourceIndex::FunctionSourceIndex(const SourceLines& lines) : lines_(lines) {
    const std::size_t count = lines.count();
    // A text starting at line L ends before the first later line that is not blank and whose
    // leading white space is at most L's. Going upward, the stack keeps the non-blank lines that
    // can still be such a line: nearer lines on top, their leading white space strictly rising
    // towards the top.
    last_lines_.assign(count, count == 0 ? 0 : count - 1);
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    for (std::size_t index = count; index-- > 0;) {
        const std::string_view line = lines.line(static_cast<std::uint32_t>(index + 1));
        const std::size_t base = leading_white_space(line);
        const auto beyond = std::upper_bound(
            stack.begin(), stack.end(), base,
            [](std::size_t limit, const auto& entry) { return limit < entry.first; });
        if (beyond != stack.begin()) {
            last_lines_[index] = std::prev(beyond)->second - 1;
        }
        if (!trim(line).empty()) {
            while (!stack.empty() && stack.back().first >= base) {
                stack.pop_back();
            }
            stack.emplace_back(base, index);
        }
    }
}

std::string_view FunctionSourceIndex::text(std::uint32_t line) const noexcept {
    if (!lines_.contains(line)) {
        return {};
    }
    const std::size_t first = read_line_number(line) - 1;
    const std::string_view head = lines_.line(static_cast<std::uint32_t>(first + 1));
    const std::string_view tail =
        lines_.line(static_cast<std::uint32_t>(last_lines_[first] + 1));
    return std::string_view(head.data(),
                            static_cast<std::size_t>(tail.data() + tail.size() - head.data()));
}

std::vector<std::size_t> occurrences(std::string_view text, std::string_view needle) {
    std::vector<std::size_t> starts;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + 1)) {
        starts.push_back(at);
    }
    return starts;
}

bool occurs_within(const std::vector<std::size_t>& starts, std::size_t needle_size,
                   SignatureIndex::Span span) {
    const auto found = std::lower_bound(starts.begin(), starts.end(), span.begin);
    return found != starts.end() && *found + needle_size <= span.end;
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
