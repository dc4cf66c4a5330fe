#pragma once

#include "platform/text/line_index.hpp"

namespace tovra::memory::markdown::detail {

// A document's line index: byte offsets of its line starts, for turning byte ranges into line
// ranges.
using platform::text::LineIndex;

}  // namespace tovra::memory::markdown::detail
