#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "facts/facts/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/token_models.hpp"

namespace tovra::facts::facts::main {

// The comment family of a module: one row per comment token, in token order. Positions saturate
// at the largest 32-bit value; a token whose range cannot be sliced from the source on character
// boundaries gets an empty text, and a column of 0 when its start is not on one.
std::vector<CommentRow> extract_comments(
    std::span<const platform::python_syntax::CommentToken> tokens, std::string_view source,
    const positions::LineIndex& lines);

}  // namespace tovra::facts::facts::main
