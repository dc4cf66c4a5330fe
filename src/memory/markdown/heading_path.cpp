#include "memory/markdown/heading_path.hpp"

#include <algorithm>

namespace tovra::memory::markdown {

namespace {

// The heading with the ordinal. Ordinals run 1..n in heading order, so it normally sits at index
// ordinal - 1.
const MarkdownHeading* heading_of(std::span<const MarkdownHeading> headings,
                                  std::uint64_t ordinal) {
    if (ordinal >= 1 && ordinal <= headings.size() && headings[ordinal - 1].ordinal == ordinal) {
        return &headings[ordinal - 1];
    }
    const auto found = std::find_if(headings.begin(), headings.end(),
                                    [ordinal](const auto& h) { return h.ordinal == ordinal; });
    return found == headings.end() ? nullptr : &*found;
}

}  // namespace

std::vector<std::string_view> heading_path(std::span<const MarkdownHeading> headings,
                                           const MarkdownHeading& heading) {
    std::vector<std::string_view> path{heading.text};
    const MarkdownHeading* at = &heading;
    // Each step goes to a smaller ordinal, so the walk ends.
    while (at->parent_ordinal != 0 && at->parent_ordinal < at->ordinal) {
        at = heading_of(headings, at->parent_ordinal);
        if (at == nullptr) {
            break;
        }
        path.push_back(at->text);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace tovra::memory::markdown
