#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovra::platform::git::detail {

// A wildcard pattern of Git's ignore rules, matched against "/"-separated paths:
// "?" and "*" never match "/"; "**" between slashes (or at either end) crosses them, "**/"
// also matching no folder at all; "[...]" is a byte class ("!" or "^" negates it, ranges and
// "[:name:]" classes inside) that never matches "/"; a backslash makes the next byte literal.
// A pattern that is malformed at some point (an unclosed class, an unknown class name, a
// trailing backslash) matches nothing. Matching runs in time proportional to the product of
// the two lengths, however many stars the pattern holds.
class Glob {
  public:
    explicit Glob(std::string_view pattern);

    // With `fold_case`, ASCII letters of the text match either case, as Git does with
    // core.ignoreCase set.
    bool matches(std::string_view text, bool fold_case) const;

  private:
    enum class StepKind : std::uint8_t {
        literal,      // one given byte
        any,          // "?": one byte but "/"
        byte_class,   // "[...]": one byte of the class, never "/"
        star,         // "*": any bytes but "/"
        star_any,     // "**" at an end: any bytes at all
        directories,  // "**/": entered, skips the next two steps (a star_any and the "/")
    };
    struct ByteClass {
        std::bitset<256> members;         // bytes matched as they are
        std::bitset<256> folded_members;  // lower-cased bytes matched under case folding
        bool negated = false;
    };
    struct Step {
        StepKind kind;
        unsigned char byte = 0;        // literal
        std::uint32_t byte_class = 0;  // index into classes_
    };

    std::size_t compile_star(std::string_view pattern, std::size_t at);
    std::size_t compile_class(std::string_view pattern, std::size_t at);
    bool step_accepts(const Step& step, unsigned char byte, bool fold_case) const;

    std::vector<Step> steps_;
    std::vector<ByteClass> classes_;
    bool malformed_ = false;
};

}  // namespace tovra::platform::git::detail
