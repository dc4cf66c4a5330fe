/*
 * Reads a heading's text as a phase word, a short key and a title by cutting pieces off its front.
 * `read_phase_heading` drives the helpers: the first word must match the word table, the
 * characters up to the next separator may be the key, and what follows the separators is the
 * title. No match gives nothing, and a match without a usable key gives the kind alone. The
 * helpers pass views into the heading's text; just the accepted key and title are copied.
 */
#include "memory/markdown/detail/phase_rule.hpp"

#include <array>
#include <utility>

#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::markdown::detail {

namespace unicode = platform::text;

namespace {

constexpr std::array<std::pair<std::string_view, SemanticKind>, 4> kPhaseWords = {{
    {"phase", SemanticKind::phase},
    {"stage", SemanticKind::stage},
    {"milestone", SemanticKind::milestone},
    {"checkpoint", SemanticKind::checkpoint},
}};

bool is_ascii_alphanumeric(char c) {
    // Bit 0x20 is what sets 'A' to 'Z' apart from 'a' to 'z', so one range test serves both cases.
    // The bytes of a multi-byte UTF-8 character fail both tests.
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool equal_ignoring_ascii_case(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
        };
        if (lower(left[i]) != lower(right[i])) {
            return false;
        }
    }
    return true;
}

// The text split at its first white-space character, which belongs to neither part.
std::pair<std::string_view, std::string_view> split_first_word(std::string_view text) {
    // "Phase 2: Rollout" gives "Phase" and "2: Rollout". Text that opens with white space gives an
    // empty first word, which matches no phase word.
    for (std::size_t at = 0; at < text.size();) {
        const unicode::DecodedCodePoint character = unicode::decode_code_point(text, at);
        if (unicode::is_white_space(character.value)) {
            return {text.substr(0, at), text.substr(at + character.length)};
        }
        at += character.length;
    }
    return {text, {}};
}

// Trims whole code points from both ends and leaves the inside alone, so "(Phase):" gives "Phase"
// but "pha-se" stays as it is. A word without alphanumerics becomes empty.
std::string_view strip_non_alphanumerics(std::string_view word) {
    std::size_t start = 0;
    while (start < word.size()) {
        const unicode::DecodedCodePoint character = unicode::decode_code_point(word, start);
        if (unicode::is_alphanumeric(character.value)) {
            break;
        }
        start += character.length;
    }
    std::size_t end = word.size();
    while (end > start) {
        const std::size_t previous = unicode::previous_code_point_start(word, end);
        if (unicode::is_alphanumeric(unicode::decode_code_point(word, previous).value)) {
            break;
        }
        end = previous;
    }
    return word.substr(start, end - start);
}

std::optional<SemanticKind> phase_kind_of(std::string_view first_word) {
    const std::string_view word = strip_non_alphanumerics(first_word);
    for (const auto& [phase_word, kind] : kPhaseWords) {
        if (equal_ignoring_ascii_case(word, phase_word)) {
            return kind;
        }
    }
    return std::nullopt;
}

// Sets `length` on both outcomes, so that the scanning loops can step on without decoding the
// character again. They test `at` against the size first.
bool ends_key_candidate(std::string_view text, std::size_t at, std::size_t& length) {
    const unicode::DecodedCodePoint character = unicode::decode_code_point(text, at);
    length = character.length;
    return character.value == U':' || character.value == U'-' ||
           unicode::is_white_space(character.value);
}

// Length of the longest prefix without white space, ":" or "-".
std::size_t key_candidate_length(std::string_view remainder) {
    std::size_t at = 0;
    std::size_t length = 0;
    while (at < remainder.size() && !ends_key_candidate(remainder, at, length)) {
        at += length;
    }
    return at;
}

// Works on bytes: no byte of a non-ASCII character counts as alphanumeric, so such characters at
// the ends go whole. "(M3)" gives "M3".
std::string_view strip_non_ascii_alphanumerics(std::string_view candidate) {
    while (!candidate.empty() && !is_ascii_alphanumeric(candidate.front())) {
        candidate.remove_prefix(1);
    }
    while (!candidate.empty() && !is_ascii_alphanumeric(candidate.back())) {
        candidate.remove_suffix(1);
    }
    return candidate;
}

// The digit requirement also rejects an empty key. "M3" passes; "Beta" has no digit and "2.1"
// holds a dot, so both fail.
bool is_phase_key(std::string_view key) {
    bool has_digit = false;
    for (const char c : key) {
        if (!is_ascii_alphanumeric(c)) {
            return false;
        }
        has_digit = has_digit || is_digit(c);
    }
    return key.size() <= 8 && has_digit;
}

std::string_view skip_title_separators(std::string_view rest) {
    std::size_t at = 0;
    std::size_t length = 0;
    while (at < rest.size() && ends_key_candidate(rest, at, length)) {
        at += length;
    }
    return rest.substr(at);
}

}  // namespace

std::optional<PhaseHeading> read_phase_heading(std::string_view heading_text) {
    const auto [first_word, remainder] = split_first_word(heading_text);
    const std::optional<SemanticKind> kind = phase_kind_of(first_word);
    if (!kind) {
        return std::nullopt;
    }
    PhaseHeading phase{*kind, std::nullopt, std::nullopt};
    // The split took a single white-space character. Any further one left in front would end the
    // key candidate at length 0.
    const std::string_view trimmed = unicode::trim(remainder);
    const std::size_t candidate_length = key_candidate_length(trimmed);
    const std::string_view key = strip_non_ascii_alphanumerics(trimmed.substr(0, candidate_length));
    // "Stage Beta 2" ends here with its kind alone, as the candidate is "Beta"; so does "Phase -
    // 2", whose candidate is empty.
    if (!is_phase_key(key)) {
        return phase;
    }
    phase.phase_key = std::string(key);
    // Cuts by the candidate's length, not the stripped key's: in "Phase (2): Rollout" the key is
    // "2" but the title search starts after "(2)", so the bracket does not leak into the title.
    const std::string_view title =
        unicode::trim(skip_title_separators(trimmed.substr(candidate_length)));
    if (!title.empty()) {
        phase.phase_title = std::string(title);
    }
    return phase;
}

}  // namespace tovra::memory::markdown::detail
