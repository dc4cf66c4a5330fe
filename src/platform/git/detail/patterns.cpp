/*
 * Turns the text of an ignore file into patterns and tests paths against them. Parsing sorts each
 * pattern into a kind of test: a comparison of a whole name, of a name's ending or of the leading
 * part of a path, with a Glob built only where wildcards need it. Matching follows the branch that
 * parsing chose, so both sides have to agree on what the literal part holds. Patterns stay in file
 * order, which the search from the end relies on.
 */
#include "platform/git/detail/patterns.hpp"

#include <algorithm>

namespace tovra::platform::git::detail {
namespace {

bool is_special(char c) {
    return c == '*' || c == '?' || c == '[' || c == '\\';
}

// The size of the part that can be compared as plain bytes. A backslash ends it too, since the
// escape itself is not part of the text: "a\*b" gives 1.
std::size_t literal_length(std::string_view pattern) {
    const auto special = std::find_if(pattern.begin(), pattern.end(), is_special);
    return static_cast<std::size_t>(special - pattern.begin());
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_bytes(std::string_view left, std::string_view right, bool fold_case) {
    if (!fold_case) {
        return left == right;
    }
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(),
                      [](char a, char b) { return lower(a) == lower(b); });
}

// Drops trailing spaces, but not one escaped by a backslash.
std::string_view without_trailing_spaces(std::string_view line) {
    // `first_space` is the start of the current run of spaces, and any other byte clears it, so a
    // value left after the loop marks the trailing run. For "a b  " it is set at 1, cleared by "b"
    // and set again at 3, so 3 bytes are kept. An escaped space is stepped over together with its
    // backslash.
    std::size_t keep = line.size();
    std::optional<std::size_t> first_space;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ') {
            first_space = first_space.value_or(i);
            continue;
        }
        if (line[i] == '\\' && ++i == line.size()) {
            return line;  // a backslash at the very end escapes nothing: keep everything
        }
        first_space.reset();
    }
    if (first_space) {
        keep = *first_space;
    }
    return line.substr(0, keep);
}

}  // namespace

std::optional<ExcludePattern> ExcludePattern::parse(std::string_view line,
                                                    std::uint32_t line_number) {
    line = line.substr(0, line.find('\0'));
    line = without_trailing_spaces(line);
    ExcludePattern pattern{std::string(line), line_number};
    std::string_view body = line;
    if (!body.empty() && body.front() == '!') {
        pattern.negated_ = true;
        body.remove_prefix(1);
    }
    // Has to come before the search for "/" below: "build/" becomes "build" and is still tested
    // against names at any depth.
    if (!body.empty() && body.back() == '/') {
        pattern.directories_only_ = true;
        body.remove_suffix(1);
    }
    if (body.empty()) {
        return std::nullopt;  // matches nothing
    }
    pattern.name_only_ = body.find('/') == std::string_view::npos;
    if (pattern.name_only_) {
        const std::size_t literal = literal_length(body);
        if (literal == body.size()) {
            pattern.name_test_ = NameTest::equals;
            pattern.literal_ = body;
        } else if (body.front() == '*' && literal_length(body.substr(1)) == body.size() - 1) {
            // "*.o" is kept as ".o"; a lone "*" leaves an empty suffix, which every name ends
            // with.
            pattern.name_test_ = NameTest::ends_with;
            pattern.literal_ = body.substr(1);
        } else {
            pattern.glob_.emplace(body);
        }
        return pattern;
    }
    // The slash may go only now, after it has made the pattern anchored: "/build" matches directly
    // in its base folder and not deeper.
    if (body.front() == '/') {
        body.remove_prefix(1);
    }
    // The literal lead is compared as bytes and the wildcards after it matched on their own,
    // so a "**" right after the lead counts as starting the pattern, as it does for Git.
    const std::size_t literal = literal_length(body);
    pattern.literal_ = body.substr(0, literal);
    if (literal < body.size()) {
        pattern.glob_.emplace(body.substr(literal));
    }
    return pattern;
}

bool ExcludePattern::matches(std::string_view path, std::string_view base, bool is_directory,
                             bool fold_case) const {
    if (directories_only_ && !is_directory) {
        return false;
    }
    if (name_only_) {
        const std::size_t slash = path.rfind('/');
        return matches_name(slash == std::string_view::npos ? path : path.substr(slash + 1),
                            fold_case);
    }
    return matches_anchored(path, base, fold_case);
}

bool ExcludePattern::matches_name(std::string_view name, bool fold_case) const {
    switch (name_test_) {
        case NameTest::equals:
            return same_bytes(name, literal_, fold_case);
        case NameTest::ends_with:
            return name.size() >= literal_.size() &&
                   same_bytes(name.substr(name.size() - literal_.size()), literal_, fold_case);
        case NameTest::glob:
            return glob_->matches(name, fold_case);
    }
    return false;
}

bool ExcludePattern::matches_anchored(std::string_view path, std::string_view base,
                                      bool fold_case) const {
    if (!base.empty()) {
        // The size test comes first so that the byte at base.size() exists. That byte must be "/",
        // or base "src" would accept "src2/a".
        if (path.size() <= base.size() || path[base.size()] != '/' ||
            !same_bytes(path.substr(0, base.size()), base, fold_case)) {
            return false;
        }
        path.remove_prefix(base.size() + 1);
    }
    if (path.size() < literal_.size() ||
        !same_bytes(path.substr(0, literal_.size()), literal_, fold_case)) {
        return false;
    }
    path.remove_prefix(literal_.size());
    // Without a glob the literal has to use up the whole path, so "/build" does not match
    // "build/x" itself.
    return glob_ ? glob_->matches(path, fold_case) : path.empty();
}

PatternList parse_pattern_file(std::string_view content, std::string base,
                               std::optional<std::string> source) {
    PatternList list{std::move(base), std::move(source), {}};
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        content.remove_prefix(kByteOrderMark.size());
    }
    std::uint32_t line_number = 0;
    while (!content.empty()) {
        // Counted before blank and comment lines are skipped, so that it stays the line's place in
        // the file.
        ++line_number;
        const std::size_t end = std::min(content.find('\n'), content.size());
        std::string_view line = content.substr(0, end);
        content.remove_prefix(std::min(end + 1, content.size()));
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (auto pattern = ExcludePattern::parse(line, line_number)) {
            list.patterns.push_back(std::move(*pattern));
        }
    }
    return list;
}

const ExcludePattern* last_matching_pattern(const PatternList& list, std::string_view path,
                                            bool is_directory, bool fold_case) {
    for (auto pattern = list.patterns.rbegin(); pattern != list.patterns.rend(); ++pattern) {
        if (pattern->matches(path, list.base, is_directory, fold_case)) {
            return &*pattern;
        }
    }
    return nullptr;
}

}  // namespace tovra::platform::git::detail
