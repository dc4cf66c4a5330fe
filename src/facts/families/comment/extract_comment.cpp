#include "facts/families/comment/extract_comment.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "facts/common/python_space.hpp"
#include "facts/program/program_handle.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::facts::families::comment {
namespace {

namespace text = platform::text;

constexpr std::uint64_t kMaxPosition = std::numeric_limits<std::uint32_t>::max();

// The number of characters in [from, to), or 0 when either end is not a character boundary.
std::uint32_t character_column(std::string_view source, std::size_t from, std::size_t to) {
    if (!text::is_code_point_boundary(source, from) || !text::is_code_point_boundary(source, to)) {
        return 0;
    }
    std::uint64_t characters = 0;
    for (std::size_t at = from; at < to; ++at) {
        characters += (static_cast<unsigned char>(source[at]) & 0xC0) != 0x80;
    }
    return static_cast<std::uint32_t>(std::min(characters, kMaxPosition));
}

// The comment's text when its range lies on character boundaries inside the source.
std::string_view comment_text(std::string_view source, std::uint64_t start, std::uint64_t end) {
    if (start > end || end > source.size() || !text::is_code_point_boundary(source, start) ||
        !text::is_code_point_boundary(source, end)) {
        return {};
    }
    return source.substr(start, end - start);
}

// The offset at which the line holding `offset` starts.
std::uint64_t line_start(const positions::LineIndex& lines, std::uint64_t offset) {
    const auto& starts = lines.line_starts();
    return *std::prev(std::upper_bound(starts.begin(), starts.end(), offset));
}

}  // namespace

CommentRows extract_comment(const program::ProgramData& program) {
    return extract_comment(program.parsed.comments(), program.parsed.source(), program.lines);
}

CommentRows extract_comment(std::span<const platform::python_syntax::CommentToken> tokens,
                            std::string_view source, const positions::LineIndex& lines) {
    CommentRows rows;
    rows.reserve(tokens.size());
    for (const auto& token : tokens) {
        const std::uint64_t start = std::min<std::uint64_t>(token.start, source.size());
        const std::uint64_t from = line_start(lines, start);
        rows.push_back(
            {std::string(common::strip_python_space(comment_text(source, token.start, token.end))),
             lines.locate(start).line, character_column(source, from, start)});
    }
    return rows;
}

}  // namespace tovra::facts::families::comment
