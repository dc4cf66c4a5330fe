/*
 * Finds a `{...}` block that closes a span of text and breaks its inside into an id, classes and
 * keyed attributes. find_attribute_block gives the offset of the `{`, and parse_attribute_block
 * takes the text between the braces, cuts it at separators and lets add_token sort each piece by
 * its first character. No state is kept between the calls.
 */
#include "platform/commonmark/detail/heading_attributes.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\f';
}

bool is_forbidden(char c) {
    return c == '{' || c == '}' || c == '<' || c == '>' || c == '\\' || c == '\n' || c == '\r';
}

// The token must not be empty, as front() is read unchecked.
void add_token(HeadingAttributes& attributes, std::string_view token) {
    if (token.front() == '#') {
        if (token.size() > 1) {
            attributes.id = token.substr(1);
        }
    } else if (token.front() == '.') {
        if (token.size() > 1) {
            attributes.classes.push_back(token.substr(1));
        }
    } else {
        // Only the first `=` splits: `a=b=c` gives key `a` with value `b=c`. A token that begins
        // with `=` has no key and is dropped.
        const auto equals = token.find('=');
        if (equals == std::string_view::npos) {
            attributes.attributes.emplace_back(token, std::nullopt);
        } else if (equals > 0) {
            attributes.attributes.emplace_back(token.substr(0, equals), token.substr(equals + 1));
        }
    }
}

}  // namespace

std::optional<std::uint32_t> find_attribute_block(std::string_view text, std::uint32_t start,
                                                  std::uint32_t end) {
    if (end <= start || text[end - 1] != '}') {
        return std::nullopt;
    }
    // i is one past the byte under test, so the unsigned counter cannot wrap when start is 0.
    for (std::uint32_t i = end - 1; i > start; --i) {
        const char c = text[i - 1];
        // Tested before is_forbidden, which also rejects `{`.
        if (c == '{') {
            return i - 1;
        }
        if (is_forbidden(c)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

HeadingAttributes parse_attribute_block(std::string_view inside) {
    HeadingAttributes attributes;
    std::size_t pos = 0;
    while (pos < inside.size()) {
        while (pos < inside.size() && is_separator(inside[pos])) {
            ++pos;
        }
        const std::size_t token_start = pos;
        while (pos < inside.size() && !is_separator(inside[pos])) {
            ++pos;
        }
        if (pos > token_start) {
            add_token(attributes, inside.substr(token_start, pos - token_start));
        }
    }
    return attributes;
}

}  // namespace tovra::platform::commonmark::detail
