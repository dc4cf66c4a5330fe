#pragma once

#include <string_view>
#include <vector>

#include "memory/markdown/detail/dialect/mask.hpp"
#include "memory/markdown/detail/line_index.hpp"
#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown::detail::dialect {

// The wiki links "[[target#heading|alias]]" and embeds "![[...]]" of the unhidden text, in text
// order. A construct must close on its own line without crossing a hidden byte; each recorded one
// is hidden in turn.
std::vector<MarkdownLink> extract_wiki_links(std::string_view text, const LineIndex& index,
                                             Mask& mask);

}  // namespace tovra::memory::markdown::detail::dialect
