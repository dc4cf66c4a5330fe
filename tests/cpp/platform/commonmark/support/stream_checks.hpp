#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/commonmark/models.hpp"

namespace tovra::platform::commonmark::testing {

// Parses `markdown` and checks the shape of the event stream, returning one message per
// violation (empty when all hold):
// - every range lies within the text, and within the range of the element that encloses it;
// - starts and ends pair up, an end carrying its start's range;
// - siblings come in text order without overlapping;
// - text events hold their source bytes, or what those bytes stand for (an escape, a character
//   reference, a tab's spaces, an escaped table pipe, U+FFFD for NUL, a code block's final line
//   feed);
// - code spans, links, footnote references, breaks and task-list markers cover their syntax.
std::vector<std::string> check_event_stream(std::string_view markdown, const Options& options);

}  // namespace tovra::platform::commonmark::testing
