#include "facts/families/comment/extract_comment.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "facts/common/python_space.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/program/parsed_program.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::facts::families::comment {
namespace {

namespace text = platform::text;

constexpr std::uint64_t kMaxPosition = std::numeric_limits<std::uint32_t>::max();

// The number of characters in [from, to), or 0 when `from` is not a character boundary (`to`
// is one): the bytes that are not continuation bytes (10xxxxxx), counted eight at a time.
std::uint32_t character_column(std::string_view source, std::size_t from, std::size_t to) {
    if (!text::is_code_point_boundary(source, from)) {
        return 0;
    }
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
    std::uint64_t characters = 0;
    std::size_t at = from;
    for (; at + 8 <= to; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, source.data() + at, sizeof word);
        // Bit 7 of a byte set and bit 6 (moved up to bit 7) clear; the marks, moved down to bit 0
        // of their bytes, summed into the top byte by one multiplication (the machine may have
        // no instruction that counts bits).
        const std::uint64_t continuations = word & ~(word << 1) & kHighBits;
        characters += 8 - (((continuations >> 7) * kLowBits) >> 56);
    }
    for (; at < to; ++at) {
        characters += (static_cast<unsigned char>(source[at]) & 0xC0) != 0x80;
    }
    return static_cast<std::uint32_t>(std::min(characters, kMaxPosition));
}

// The comment's text when its range lies on character boundaries inside the source (`start`
// is one).
std::string_view comment_text(std::string_view source, std::uint64_t start, std::uint64_t end) {
    if (start > end || end > source.size() || !text::is_code_point_boundary(source, end)) {
        return {};
    }
    return source.substr(start, end - start);
}

// A comment's text without Python whitespace at either end; most start and end with printable
// ASCII bytes, which are no whitespace and need no decoding.
std::string_view stripped(std::string_view comment) noexcept {
    const auto plain = [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value > 0x20 && value < 0x80;
    };
    if (!comment.empty() && plain(comment.front()) && plain(comment.back())) {
        return comment;
    }
    return common::strip_python_space(comment);
}

CommentRows comment_rows(std::span<const platform::python_syntax::CommentToken> tokens,
                         std::string_view source, const positions::LineLocator& lines) {
    CommentRows rows;
    rows.reserve(tokens.size());
    for (const auto& token : tokens) {
        const std::uint64_t start = std::min<std::uint64_t>(token.start, source.size());
        const positions::LinePosition at = lines.locate(start);
        if (!text::is_code_point_boundary(source, start)) {
            rows.push_back({{}, at.line, 0});
            continue;
        }
        rows.push_back({stripped(comment_text(source, token.start, token.end)), at.line,
                        character_column(source, start - at.column, start)});
    }
    return rows;
}

}  // namespace

CommentRows extract_comment(const program::ParsedProgram& program) {
    return comment_rows(program.parsed.comments(), program.parsed.source(), program.line_locator());
}

CommentRows extract_comment(std::span<const platform::python_syntax::CommentToken> tokens,
                            std::string_view source, const positions::LineIndex& lines) {
    return comment_rows(tokens, source, positions::LineLocator(lines));
}

}  // namespace tovra::facts::families::comment
