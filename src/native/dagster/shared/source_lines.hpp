#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "facts/program/program_handle.hpp"

namespace tovra::native::dagster::shared {

// The lines of a program's source, split at every line feed alone: a carriage return stays at
// the end of its line. Line numbers are 1-based as in the fact rows; line 0 reads as line 1 and
// a line past the end reads as empty. The views point into the program's source.
class SourceLines {
  public:
    explicit SourceLines(std::string_view source);
    explicit SourceLines(const facts::program::ProgramHandle& program)
        : SourceLines(program.source()) {}

    std::size_t count() const noexcept { return lines_.size(); }
    // Whether the line number (0 read as 1) names a line of the source.
    bool contains(std::uint32_t number) const noexcept;
    // The line's text without its line feed; empty past the end.
    std::string_view line(std::uint32_t number) const noexcept;
    // The line's text without its "\n" or "\r\n" end.
    std::string_view bare_line(std::uint32_t number) const noexcept;

  private:
    std::vector<std::string_view> lines_;
};

// The short names of the decorators above the definition at the line, nearest first: the walk
// goes upward over the lines above, skips blank ones and ends at the first line that does not
// begin with "@" (so a decorator call spanning lines, or a comment between decorators, ends it).
// A short name is the text after "@", cut at the first "(", then after its last ".".
std::vector<std::string_view> decorators(const SourceLines& lines, std::uint32_t line);

// Whether some decorator short name of the definition at the line is one of the names.
bool has_decorator(const SourceLines& lines, std::uint32_t line,
                   std::span<const std::string_view> names);

// The definition at the line and every following line that is blank or more indented (leading
// white space counted in bytes), joined with "\n"; decorator lines are not part of it. Empty for
// a line past the end.
std::string function_source(const SourceLines& lines, std::uint32_t line);

// The definition's signature: the trimmed lines from the given one on, joined without
// separator, up to the first line at which the bracket depth is back to 0 or less and which
// holds a ":". Empty for a line past the end.
std::string signature_source(const SourceLines& lines, std::uint32_t line);

// The names of the positional parameters of the definition at the line, read from its
// signature: the text after the first "(", cut at the first "*", split at ",". Pieces that are
// empty or "/" are dropped, "self" and "cls" too; a name may be empty ("def f():" gives one).
std::vector<std::string> positional_parameter_names(const SourceLines& lines, std::uint32_t line);

// The signatures of every definition of one source, read once: each query gives what
// `signature_source` and `positional_parameter_names` would, without reading the lines again, so
// a rule that asks for many definitions costs about the size of the source, not the product of
// the two (a signature whose brackets never balance runs to the end of the source).
class SignatureIndex {
  public:
    // A signature as a range of `joined()`.
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    explicit SignatureIndex(const SourceLines& lines);
    // The views it hands out point into the index itself.
    SignatureIndex(const SignatureIndex&) = delete;
    SignatureIndex& operator=(const SignatureIndex&) = delete;

    // Every trimmed line of the source, joined without separator.
    std::string_view joined() const noexcept { return joined_; }
    // Where the signature of the definition at the line lies in `joined()`; empty past the end.
    Span span(std::uint32_t line) const noexcept;
    // The signature text, equal to `signature_source`.
    std::string_view text(std::uint32_t line) const noexcept;
    // The one positional parameter name of the definition at the line, when
    // `positional_parameter_names` gives exactly one; absent otherwise.
    std::optional<std::string_view> sole_positional_parameter(std::uint32_t line);

  private:
    struct Piece {
        bool kept = false;
        std::string_view name;
    };
    Piece read_piece(std::size_t begin, std::size_t end) const;
    Piece read_edge_piece(std::size_t begin, std::size_t end);

    std::string joined_;
    // Where each line starts in `joined_`, one more entry for the end.
    std::vector<std::size_t> starts_;
    // The last line of the signature that starts at each line (0-based).
    std::vector<std::size_t> last_lines_;
    // Positions in `joined_` of "(", of "*", of ",", and of "=", ":" or ")".
    std::vector<std::size_t> opens_;
    std::vector<std::size_t> stars_;
    std::vector<std::size_t> commas_;
    std::vector<std::size_t> name_ends_;
    // The pieces between two neighbouring commas: those kept, by the index of their first comma.
    std::vector<std::size_t> kept_between_;
    std::vector<std::string_view> names_between_;
    // Pieces at the ends of a parameter list, read once per range.
    std::map<std::pair<std::size_t, std::size_t>, Piece> edge_pieces_;
};

// The text of every definition of one source, as `function_source` gives it, found once for all
// lines: a definition's text is a view of the source, however deeply definitions nest.
class FunctionSourceIndex {
  public:
    explicit FunctionSourceIndex(const SourceLines& lines);

    // The text of the definition at the line, equal to `function_source`.
    std::string_view text(std::uint32_t line) const noexcept;

  private:
    const SourceLines& lines_;
    // The last line (0-based) of the text that starts at each line.
    std::vector<std::size_t> last_lines_;
};

// Each start of the needle in the text, ascending (overlapping ones included).
std::vector<std::size_t> occurrences(std::string_view text, std::string_view needle);

// Whether one of the starts (from `occurrences` of a needle of the size) begins a whole needle
// inside the span.
bool occurs_within(const std::vector<std::size_t>& starts, std::size_t needle_size,
                   SignatureIndex::Span span);

// The byte length of the line's leading white space.
std::size_t leading_white_space(std::string_view line);

}  // namespace tovra::native::dagster::shared
