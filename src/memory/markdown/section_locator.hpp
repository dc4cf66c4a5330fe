#pragma once

#include <cstdint>
#include <optional>

#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown {

// Where the preamble lies: from the end of the first level-1 heading (or the start of the text)
// to the start of the first heading of level 2 or deeper at or after it (or the end of the text).
struct PreambleBounds {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};
PreambleBounds preamble_bounds(const ParsedMarkdown& parsed);

// The source range of the preamble row, or none when the preamble's plain text is blank.
std::optional<SourceRange> preamble_range(const ParsedMarkdown& parsed);

// The section that holds a byte offset of a parsed document: the first section whose range holds
// it, else 0 when it lies in the preamble bounds (whether or not the preamble has a row), else
// none. Built once per document for all its tags and links.
class SectionLocator {
  public:
    explicit SectionLocator(const ParsedMarkdown& parsed);
    std::optional<std::uint64_t> locate(std::uint64_t offset) const;

  private:
    const ParsedMarkdown& parsed_;
    PreambleBounds preamble_;
    bool ordered_;  // sections sorted by start and disjoint: a bisection finds the holder
};

}  // namespace tovra::memory::markdown
