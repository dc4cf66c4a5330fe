#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace tovra::platform::json {

// The canonical JSON writer: one value always gives the same bytes, pure ASCII with no white
// space. Object members are written in their stored order; integers as their text.
//
// Strings: the quotation mark and the backslash are escaped with a backslash; U+0008, U+0009,
// U+000A, U+000C and U+000D as \b \t \n \f \r; the other characters from U+0020 to U+007E as
// themselves; every other character up to U+FFFF as \u and four lowercase hexadecimal digits,
// and characters above U+FFFF as the two such escapes of their UTF-16 surrogate pair. This is the
// output of Python's json.dumps with ensure_ascii and the separators "," and ":".

// Appends the value. False when a string is not valid UTF-8 or lists and objects nest deeper
// than `maximum_depth`; `out` then holds a partial text that the caller must drop. A list of a
// thousand elements and more is written in runs side by side on the worker pool. Throws
// interruption::Interrupted, with a partial text, when the call that writes it is interrupted.
bool write_value(const Value& value, std::string& out, std::size_t maximum_depth = kMaximumDepth);

// Appends the UTF-8 text as a JSON string; false (with a partial text) when it is not valid UTF-8.
// A text of megabytes is written in pieces side by side on the worker pool, so the writers of such
// texts do not hold the interpreter lock.
bool write_string(std::string_view text, std::string& out);

// The number of bytes write_string appends for the text (quotation marks included); nothing when
// it is not valid UTF-8. Counted side by side on the worker pool for a text of megabytes, so that
// a writer can make room for a whole document before writing it.
std::optional<std::size_t> written_string_size(std::string_view text);

}  // namespace tovra::platform::json
