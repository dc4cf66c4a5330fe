#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown {

// The texts of the headings that enclose `heading`, outermost first, then its own text: its
// parents followed through `headings`, a document's headings in order. A parent that is not an
// earlier heading of the list ends the path.
std::vector<std::string_view> heading_path(std::span<const MarkdownHeading> headings,
                                           const MarkdownHeading& heading);

}  // namespace tovra::memory::markdown
