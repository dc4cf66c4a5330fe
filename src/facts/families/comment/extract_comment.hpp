#pragma once

#include <span>
#include <string_view>

#include "facts/families/comment/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/token_models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::comment {

// The comment family of a program: one row per comment token, in token order.
CommentRows extract_comment(const program::ParsedProgram& program);

// The same from the comment tokens, the source and its line index. Positions saturate at the
// largest 32-bit value; a token whose range cannot be sliced from the source on character
// boundaries gets an empty text, and a column of 0 when its start is not on one.
CommentRows extract_comment(std::span<const platform::python_syntax::CommentToken> tokens,
                            std::string_view source, const positions::LineIndex& lines);

}  // namespace tovra::facts::families::comment
