/*
 * Runs the dialect's steps over one mask, in an order that matters. Front matter is hidden first
 * so that a "%%" inside it opens no comment, and wiki links hide themselves before addresses and
 * tags are read, so "[[#b]]" yields a link and no tag "b".
 */
#include "memory/markdown/detail/dialect/scan.hpp"

#include <iterator>

#include "memory/markdown/detail/dialect/hidden_regions.hpp"
#include "memory/markdown/detail/dialect/tags.hpp"
#include "memory/markdown/detail/dialect/web_addresses.hpp"
#include "memory/markdown/detail/dialect/wiki_links.hpp"

namespace tovra::memory::markdown::detail::dialect {

DialectScan scan_dialect(std::string_view text, const LineIndex& index, Mask mask) {
    hide_front_matter(text, mask);
    hide_comments(text, mask);
    DialectScan scan;
    scan.links = extract_wiki_links(text, index, mask);
    std::vector<MarkdownLink> addresses = extract_web_addresses(text, index, mask);
    // Without wiki links the address list is taken over whole instead of being moved element by
    // element.
    if (scan.links.empty()) {
        scan.links = std::move(addresses);
    } else {
        scan.links.insert(scan.links.end(), std::make_move_iterator(addresses.begin()),
                          std::make_move_iterator(addresses.end()));
    }
    scan.tags = extract_tags(text, index, mask);
    return scan;
}

}  // namespace tovra::memory::markdown::detail::dialect
