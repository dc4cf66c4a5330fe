#pragma once

#include <string_view>

#include "platform/python_syntax/token_types.hpp"

namespace tovra::platform::python_syntax::detail {

// The kind of an ASCII name: its hard keyword kind, or TokenKind::name.
TokenKind keyword_kind(std::string_view name) noexcept;

}  // namespace tovra::platform::python_syntax::detail
