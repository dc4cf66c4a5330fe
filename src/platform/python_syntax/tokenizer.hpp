#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/python_syntax/lexical_error.hpp"
#include "platform/python_syntax/token_models.hpp"

namespace tovra::platform::python_syntax {

// Limits beyond which a source is refused with a lexical error.
inline constexpr std::size_t kMaxBracketDepth = 200;    // open (, [, { and replacement fields
inline constexpr std::size_t kMaxIndentLevels = 99;     // nested indented blocks
inline constexpr std::size_t kMaxFStringNesting = 149;  // f-strings inside fields of f-strings
inline constexpr std::size_t kMaxSpecNesting = 2;       // fields in format specs of one f-string
inline constexpr std::uint64_t kMaxSourceBytes = 0xFFFFFFFFu;  // positions are 32-bit

namespace detail {
struct TokenizerState;
}

// Splits Python source (UTF-8, handled by length) into significant tokens, one `next()` at a time,
// with the line structure of Python (NEWLINE, INDENT, DEDENT) and the modes of f-strings and
// t-strings. Lines may end in LF, CR LF or CR alone; every position is a byte offset. One leading
// byte-order mark is skipped as whitespace.
//
// Comments are collected into `comments()` as the scan passes them. The first lexical error ends
// the stream: `next()` then returns tokens of kind `error` and `error()` describes it. The lexical
// checks cover the whole text of every token, escapes of string literals included, so a literal
// that tokenized without error always decodes (see literal_values.hpp).
//
// The tokenizer borrows the source, which must outlive it. It holds no global state; any number
// of tokenizers may run at once on different threads.
class Tokenizer {
  public:
    explicit Tokenizer(std::string_view source);
    ~Tokenizer();
    Tokenizer(Tokenizer&&) noexcept;
    Tokenizer& operator=(Tokenizer&&) noexcept;
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // The next significant token. After the end marker it keeps returning the end marker; after
    // an error it keeps returning the error token.
    Token next();

    // The tokens that `next()` would return from here on, up to the end marker or the error
    // token (included), in one go: the whole stream for a parser that reads all of it.
    std::vector<Token> read_all();

    std::string_view source() const noexcept;

    // Whether the scan stopped at a lexical error, and that error (valid only when failed).
    bool failed() const noexcept;
    const LexicalError& error() const noexcept;

    // The comments passed so far, in source order (all of them once the end marker was returned).
    const std::vector<CommentToken>& comments() const noexcept;
    std::vector<CommentToken> take_comments() noexcept;

    // The f-string constructs passed so far that older Pythons refuse, in source order.
    const std::vector<LegacyFStringBreak>& legacy_fstring_breaks() const noexcept;
    std::vector<LegacyFStringBreak> take_legacy_fstring_breaks() noexcept;

  private:
    std::unique_ptr<detail::TokenizerState> state_;
};

}  // namespace tovra::platform::python_syntax
