#pragma once

#include <string_view>
#include <vector>

#include "memory/markdown/detail/dialect/mask.hpp"
#include "memory/markdown/detail/line_index.hpp"
#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown::detail::dialect {

// What the note-taking dialect adds to markdown.
struct DialectScan {
    std::vector<MarkdownLink> links;  // wiki links and embeds, then bare web addresses
    std::vector<MarkdownTag> tags;
};

// Reads wiki links, embeds, bare web addresses and tags from the text. `mask` arrives with the
// code and markdown links already hidden; the scan hides a front-matter block and comments, then
// every wiki link it records.
DialectScan scan_dialect(std::string_view text, const LineIndex& index, Mask mask);

}  // namespace tovra::memory::markdown::detail::dialect
