#pragma once

#include <string_view>

#include "memory/markdown/detail/dialect/mask.hpp"

namespace tovra::memory::markdown::detail::dialect {

// Hides a front-matter block: a first line "---" up to and including the first later line that
// is "---" or "..." (carriage returns at line ends disregarded). Without a closing line nothing
// is hidden.
void hide_front_matter(std::string_view text, Mask& mask);

// Hides comments: from an unhidden "%%" through the next unhidden "%%", or to the end of the text
// when no such closer follows.
void hide_comments(std::string_view text, Mask& mask);

}  // namespace tovra::memory::markdown::detail::dialect
