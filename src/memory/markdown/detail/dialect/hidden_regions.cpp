/*
 * Marks front matter and comments in a shared mask so that later steps pass over them. Front
 * matter is judged line by line from the very start of the text, while comments are paired from
 * "%%" marks scanned left to right. The comment scan consults the mask, so a mark hidden earlier,
 * by front matter for instance, neither opens nor closes a comment.
 */
#include "memory/markdown/detail/dialect/hidden_regions.hpp"

namespace tovra::memory::markdown::detail::dialect {

namespace {

std::string_view without_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    return line;
}

bool is_comment_mark(std::string_view text, const Mask& mask, std::size_t at) {
    return at + 1 < text.size() && text[at] == '%' && text[at + 1] == '%' && !mask.hidden(at);
}

// The first comment mark at or after `from`, or the text's size; a mark starts with "%", so the
// search goes from one "%" to the next.
std::size_t next_comment_mark(std::string_view text, const Mask& mask, std::size_t from) {
    for (std::size_t at = text.find('%', from); at != std::string_view::npos;
         at = text.find('%', at + 1)) {
        if (is_comment_mark(text, mask, at)) {
            return at;
        }
    }
    return text.size();
}

}  // namespace

void hide_front_matter(std::string_view text, Mask& mask) {
    const std::size_t first_feed = text.find('\n');
    if (first_feed == std::string_view::npos || first_feed + 1 >= text.size() ||
        without_line_end(text.substr(0, first_feed)) != "---") {
        return;
    }
    for (std::size_t line_start = first_feed + 1; line_start < text.size();) {
        const std::size_t feed = text.find('\n', line_start);
        // A last line without a line feed ends at the text's end, so a closing "---" there still
        // counts.
        const std::size_t line_end = feed == std::string_view::npos ? text.size() : feed + 1;
        const std::string_view line =
            without_line_end(text.substr(line_start, line_end - line_start));
        if (line == "---" || line == "...") {
            mask.hide(0, line_end);
            return;
        }
        line_start = line_end;
    }
}

void hide_comments(std::string_view text, Mask& mask) {
    for (std::size_t at = next_comment_mark(text, mask, 0); at + 1 < text.size();
         at = next_comment_mark(text, mask, at)) {
        // Searching two bytes on keeps the opener from overlapping its closer: "%%%" has no
        // closer, while "%%%%" is a complete, empty comment.
        const std::size_t closer = next_comment_mark(text, mask, at + 2);
        // A real mark always has a second byte inside the text, so this holds only for the text's
        // size, returned when no mark is left.
        if (closer + 1 >= text.size()) {
            mask.hide(at, text.size());
            return;
        }
        mask.hide(at, closer + 2);
        // In "%%a%%b%%" the first comment covers bytes 0 to 4 and the scan resumes at 5; "b" stays
        // visible and the mark at 6 opens a new comment.
        at = closer + 2;
    }
}

}  // namespace tovra::memory::markdown::detail::dialect
