#pragma once

#include <string_view>
#include <vector>

#include "memory/markdown/detail/dialect/mask.hpp"
#include "memory/markdown/detail/line_index.hpp"
#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown::detail::dialect {

// The "#tags" of the unhidden text, numbered in text order. A tag's "#" follows no alphanumeric
// and none of "#-/\_"; its name is a run of alphanumerics, "-", "/" and "_" that is not only
// digits and slashes, does not start or end with "/" and holds no "//".
std::vector<MarkdownTag> extract_tags(std::string_view text, const LineIndex& index,
                                      const Mask& mask);

}  // namespace tovra::memory::markdown::detail::dialect
