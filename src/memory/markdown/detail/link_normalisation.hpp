#pragma once

#include <vector>

#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown::detail {

// Puts the document's links in their final form: sorted stably by (start_byte, end_byte), a link
// dropped when its range and syntax kind repeat those of the link before it, numbered from 1,
// and attached to the deepest list item that contains it (ties: the later start, then the later
// ordinal), whose relationship it takes. `items` are in ordinal order.
void normalise_links(std::vector<MarkdownLink>& links, const std::vector<MarkdownListItem>& items);

}  // namespace tovra::memory::markdown::detail
