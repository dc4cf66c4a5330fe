/*
 * Compiles a path pattern into a list of steps once and then matches any number of texts against
 * it. The constructor scans the pattern from left to right and leaves "*" and "[" to helpers that
 * append steps and return the position to go on from. A pattern that cannot be read sets
 * `malformed_`, which ends the scan and makes every match fail. Matching tracks all reachable
 * steps at once instead of backtracking, so its time grows at most with the number of steps times
 * the text length.
 */
#include "platform/git/detail/glob.hpp"

#include <optional>

namespace tovra::platform::git::detail {
namespace {

// ASCII-only character tests, as Git applies them to path bytes whatever the locale.
bool is_upper(unsigned c) {
    return c >= 'A' && c <= 'Z';
}
bool is_lower(unsigned c) {
    return c >= 'a' && c <= 'z';
}
bool is_digit(unsigned c) {
    return c >= '0' && c <= '9';
}
bool is_alpha(unsigned c) {
    return is_upper(c) || is_lower(c);
}
bool is_alnum(unsigned c) {
    return is_alpha(c) || is_digit(c);
}
bool is_print(unsigned c) {
    return c >= 0x20 && c <= 0x7E;
}
bool is_graph(unsigned c) {
    return c > 0x20 && c <= 0x7E;
}
// Narrower than isspace of the C library: vertical tab and form feed do not count.
bool is_space(unsigned c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_xdigit(unsigned c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
unsigned to_lower(unsigned c) {
    return is_upper(c) ? c + ('a' - 'A') : c;
}
unsigned to_upper(unsigned c) {
    return is_lower(c) ? c - ('a' - 'A') : c;
}

using ClassTest = bool (*)(unsigned);

struct NamedClass {
    std::string_view name;
    ClassTest test;
};

// Names are compared exactly, so "[:ALPHA:]" finds nothing here and makes its pattern malformed.
constexpr NamedClass kNamedClasses[] = {
    {"alnum", is_alnum},
    {"alpha", is_alpha},
    {"blank", [](unsigned c) { return c == ' ' || c == '\t'; }},
    {"cntrl", [](unsigned c) { return c < 0x20 || c == 0x7F; }},
    {"digit", is_digit},
    {"graph", is_graph},
    {"lower", is_lower},
    {"print", is_print},
    {"punct", [](unsigned c) { return is_graph(c) && !is_alnum(c); }},
    {"space", is_space},
    {"upper", is_upper},
    {"xdigit", is_xdigit},
};

std::optional<ClassTest> named_class(std::string_view name) {
    for (const NamedClass& named : kNamedClasses) {
        if (named.name == name) {
            return named.test;
        }
    }
    return std::nullopt;
}

}  // namespace

Glob::Glob(std::string_view pattern) {
    for (std::size_t at = 0; at < pattern.size() && !malformed_;) {
        const char c = pattern[at];
        if (c == '*') {
            at = compile_star(pattern, at);
        } else if (c == '?') {
            steps_.push_back(Step{StepKind::any});
            ++at;
        } else if (c == '[') {
            at = compile_class(pattern, at);
        } else if (c == '\\') {
            // A trailing backslash escapes nothing, and so can never match.
            malformed_ = at + 1 == pattern.size();
            if (!malformed_) {
                steps_.push_back(
                    Step{StepKind::literal, static_cast<unsigned char>(pattern[at + 1])});
            }
            // After a trailing backslash this lands beyond the end, which is harmless because
            // `malformed_` stops the loop before `at` is used again.
            at += 2;
        } else {
            steps_.push_back(Step{StepKind::literal, static_cast<unsigned char>(c)});
            ++at;
        }
    }
}

// Turns the run of stars at `at` into steps and returns the position after the run. Only a run of
// two or more that starts the pattern or follows "/", and that ends the pattern or precedes a
// slash, may cross folders; "a**" and "**a" act like a single "*".
std::size_t Glob::compile_star(std::string_view pattern, std::size_t at) {
    std::size_t end = at;
    while (end < pattern.size() && pattern[end] == '*') {
        ++end;
    }
    const bool after_slash = at == 0 || pattern[at - 1] == '/';
    const std::string_view rest = pattern.substr(end);
    if (end - at < 2 || !after_slash) {
        steps_.push_back(Step{StepKind::star});
    } else if (rest.empty()) {
        steps_.push_back(Step{StepKind::star_any});
    } else if (rest.front() == '/') {
        // "**/" matches no folder at all, or any bytes that end in "/": the "/" is the next step.
        steps_.push_back(Step{StepKind::directories});
        steps_.push_back(Step{StepKind::star_any});
    } else if (rest.size() >= 2 && rest[0] == '\\' && rest[1] == '/') {
        // An escaped slash still ends the "**", but without the shortcut over no folder.
        steps_.push_back(Step{StepKind::star_any});
    } else {
        steps_.push_back(Step{StepKind::star});
    }
    return end;
}

// Reads "[...]" starting at `at`; returns the position after it. The first member may be "]";
// "a-z" is a range unless "-" comes first or last; a backslash escapes the next byte;
// "[:name:]" is a named class, and a "[:" that does not end in ":]" is a plain "[".
std::size_t Glob::compile_class(std::string_view pattern, std::size_t at) {
    // Two sets are built side by side: `members` is tested with the byte as it stands,
    // `folded_members` with the byte in lower case.
    ByteClass byte_class;
    auto add_byte = [&](unsigned c) {
        byte_class.members.set(c);
        byte_class.folded_members.set(c);
    };
    auto add_range = [&](unsigned low, unsigned high) {
        // The unsigned counter can reach 256 and end the loop, which an unsigned char could not. A
        // range whose ends are reversed, such as "z-a", adds nothing.
        for (unsigned c = 0; c < 256; ++c) {
            if (c >= low && c <= high) {
                byte_class.members.set(c);
                byte_class.folded_members.set(c);
            }
            const unsigned upper = to_upper(c);
            // Folded text arrives in lower case, so "A-C" must also hold "a" to "c": for "b", the
            // upper form "B" lies in the range and "b" is added.
            if (is_lower(c) && upper >= low && upper <= high) {
                byte_class.folded_members.set(c);
            }
        }
    };
    auto add_named = [&](std::string_view name, ClassTest test) {
        for (unsigned c = 0; c < 256; ++c) {
            if (test(c)) {
                byte_class.members.set(c);
                byte_class.folded_members.set(c);
            }
            // Folded text is lower case; "upper" then stands for letters of either case.
            if (name == "upper" && is_lower(c)) {
                byte_class.folded_members.set(c);
            }
        }
    };

    std::size_t next = at + 1;
    if (next < pattern.size() && (pattern[next] == '!' || pattern[next] == '^')) {
        byte_class.negated = true;
        ++next;
    }
    unsigned previous = 0;  // the last single member, 0 after a range or a named class
    // `first` is still true after a "!" or "^", so "[!]a]" refuses "]" and "a", while "[]" is
    // never closed and is malformed.
    for (bool first = true;; first = false) {
        if (next >= pattern.size()) {
            malformed_ = true;
            return next;
        }
        // Bytes above 0x7F may be negative as char; the cast keeps them usable as set positions
        // from 0 to 255.
        const auto c = static_cast<unsigned char>(pattern[next]);
        if (c == ']' && !first) {
            break;
        }
        if (c == '\\') {
            if (++next >= pattern.size()) {
                malformed_ = true;
                return next;
            }
            previous = static_cast<unsigned char>(pattern[next]);
            add_byte(previous);
            // A "-" needs a single member before it. In "[a-c-e]" the range resets `previous` to
            // 0, so the second "-" is an ordinary member and the class holds "a", "b", "c", "-"
            // and "e".
            ++next;
        } else if (c == '-' && previous != 0 && next + 1 < pattern.size() &&
                   pattern[next + 1] != ']') {
            next += 1;
            if (pattern[next] == '\\' && ++next >= pattern.size()) {
                malformed_ = true;
                return next;
            }
            add_range(previous, static_cast<unsigned char>(pattern[next]));
            previous = 0;
            ++next;
        } else if (c == '[' && next + 1 < pattern.size() && pattern[next + 1] == ':') {
            const std::size_t name_start = next + 2;
            const std::size_t close = pattern.find(']', name_start);
            if (close == std::string_view::npos) {
                malformed_ = true;
                return pattern.size();
            }
            // In "[[:]" the ":" before "]" is the opening one. Without the first test it would
            // pass for the closing one, and the name length below would wrap around to a huge
            // number.
            if (close == name_start || pattern[close - 1] != ':') {
                previous = '[';
                add_byte(previous);
                ++next;
                continue;
            }
            // In "[[:digit:]]" the name starts at 3 and `close` is 9, so the length is 9 - 1 - 3 =
            // 5.
            const std::string_view name = pattern.substr(name_start, close - 1 - name_start);
            const auto test = named_class(name);
            if (!test) {
                malformed_ = true;
                return close + 1;
            }
            add_named(name, *test);
            previous = 0;
            next = close + 1;
        } else {
            previous = c;
            add_byte(previous);
            ++next;
        }
    }
    classes_.push_back(byte_class);
    // The step keeps an index rather than a pointer, because classes_ may move its elements as it
    // grows.
    steps_.push_back(
        Step{StepKind::byte_class, 0, static_cast<std::uint32_t>(classes_.size() - 1)});
    return next + 1;
}

bool Glob::step_accepts(const Step& step, unsigned char byte, bool fold_case) const {
    switch (step.kind) {
        case StepKind::literal:
            return fold_case ? to_lower(byte) == to_lower(step.byte) : byte == step.byte;
        case StepKind::any:
        case StepKind::star:
            return byte != '/';
        case StepKind::byte_class: {
            // Tested before negation, so neither "[!a]" nor "[/]" ever matches a slash.
            if (byte == '/') {
                return false;
            }
            const ByteClass& byte_class = classes_[step.byte_class];
            const bool member = fold_case ? byte_class.folded_members.test(to_lower(byte))
                                          : byte_class.members.test(byte);
            // Unequal means accepted: a member of a plain class, or a non-member of a negated one.
            return member != byte_class.negated;
        }
        case StepKind::star_any:
            return true;
        case StepKind::directories:
            return false;  // it only passes its state on
    }
    return false;
}

// A simulation of the pattern as a finite automaton: state i means "steps before i are
// matched". Stars may match nothing, so they pass their state on to the next one; the entry of
// "**/" passes it on to its star and past its "/".
bool Glob::matches(std::string_view text, bool fold_case) const {
    if (malformed_) {
        return false;
    }
    const std::size_t count = steps_.size();
    // One state more than there are steps: the last one, `count`, means the whole pattern is
    // matched.
    std::vector<char> current(count + 1, 0);
    std::vector<char> next(count + 1, 0);
    auto close_over_empty = [&](std::vector<char>& states) {
        // States are only passed on to higher positions, so one ascending pass also settles chains
        // of stars.
        for (std::size_t i = 0; i < count; ++i) {
            if (!states[i]) {
                continue;
            }
            const StepKind kind = steps_[i].kind;
            if (kind == StepKind::star || kind == StepKind::star_any ||
                kind == StepKind::directories) {
                states[i + 1] = 1;
            }
            if (kind == StepKind::directories) {
                states[i + 3] = 1;  // past its star and its "/"
            }
        }
    };
    current[0] = 1;
    // Needed before the first byte, so that "*" matches an empty text.
    close_over_empty(current);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        std::fill(next.begin(), next.end(), 0);
        bool alive = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (!current[i] || !step_accepts(steps_[i], byte, fold_case)) {
                continue;
            }
            const StepKind kind = steps_[i].kind;
            const bool repeats = kind == StepKind::star || kind == StepKind::star_any;
            // A star stays in its own state to take more bytes; the closure below then opens the
            // step after it. Other steps move on by one.
            next[repeats ? i : i + 1] = 1;
            alive = true;
        }
        if (!alive) {
            return false;
        }
        close_over_empty(next);
        current.swap(next);
    }
    // The whole text must be used up by the whole pattern: "a" does not match "ab", nor "ab" match
    // "a".
    return current[count] != 0;
}

}  // namespace tovra::platform::git::detail
