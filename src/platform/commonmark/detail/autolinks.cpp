/*
 * Recognises the two forms of CommonMark autolink, a URI with a scheme and an email address,
 * starting at a "<". scan_autolink tries the URI form and then the email form, each scanning
 * forward from the same position without changing anything. A match gives the position after ">"
 * and which form it was; text that ends before ">" gives no match.
 */
#include "platform/commonmark/detail/autolinks.hpp"

#include "platform/commonmark/detail/characters.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

std::optional<Autolink> scan_uri(std::string_view text, std::uint32_t pos) {
    std::uint32_t i = pos + 1;
    if (i >= text.size() || !is_ascii_letter(text[i])) {
        return std::nullopt;
    }
    const std::uint32_t scheme_start = i;
    while (i < text.size() &&
           (is_ascii_alphanumeric(text[i]) || text[i] == '+' || text[i] == '.' || text[i] == '-')) {
        ++i;
    }
    const std::uint32_t scheme_length = i - scheme_start;
    // The scheme needs 2 to 32 characters, so "<a:b>" is no link. "<ab:>" is one: the address may
    // be empty, and its end is 5 when the "<" is at 0.
    if (scheme_length < 2 || scheme_length > 32 || i >= text.size() || text[i] != ':') {
        return std::nullopt;
    }
    for (++i; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '>') {
            return Autolink{i + 1, false};
        }
        if (c == '<' || is_ascii_control_or_space(c)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// "@" is not in the set, so the scan of the local part stops at the first one.
bool is_email_local_character(char c) {
    return is_ascii_alphanumeric(c) ||
           std::string_view(".!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

std::optional<Autolink> scan_email(std::string_view text, std::uint32_t pos) {
    std::uint32_t i = pos + 1;
    while (i < text.size() && is_email_local_character(text[i])) {
        ++i;
    }
    if (i == pos + 1 || i >= text.size() || text[i] != '@') {
        return std::nullopt;
    }
    ++i;
    // One or more labels separated by '.': alphanumerics and inner hyphens, at most 63 long.
    while (true) {
        const std::uint32_t label_start = i;
        while (i < text.size() && (is_ascii_alphanumeric(text[i]) || text[i] == '-')) {
            ++i;
        }
        const std::uint32_t length = i - label_start;
        // The empty label must be ruled out first, as the hyphen tests read its first and last
        // character. This refuses "a@b..c" and "a@b-", while a single label as in "a@b" is enough.
        if (length == 0 || length > 63 || text[label_start] == '-' || text[i - 1] == '-') {
            return std::nullopt;
        }
        if (i >= text.size()) {
            return std::nullopt;
        }
        if (text[i] == '>') {
            return Autolink{i + 1, true};
        }
        if (text[i] != '.') {
            return std::nullopt;
        }
        ++i;
    }
}

}  // namespace

std::optional<Autolink> scan_autolink(std::string_view text, std::uint32_t pos) {
    // No text fits both forms: a URI has ":" right after its scheme, where the email scan would
    // need "@".
    if (auto uri = scan_uri(text, pos)) {
        return uri;
    }
    return scan_email(text, pos);
}

}  // namespace tovra::platform::commonmark::detail
