#pragma once

#include <cstdint>
#include <string>

namespace tovra::memory::markdown::testing {

// Small deterministic generator (PCG-style LCG) so that failures repeat.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed * 2 + 1) {}

    std::uint64_t below(std::uint64_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state_ >> 33) % bound;
    }
    bool chance(std::uint64_t percent) { return below(100) < percent; }

  private:
    std::uint64_t state_;
};

// A memory-like markdown document built from random pieces: headings (ATX and setext, phase
// words), paragraphs with emphasis, code spans, markdown links, wiki links, embeds, addresses,
// tags and non-ASCII text; nested ordered and unordered lists with checkboxes and leading keys;
// fenced and indented code; quotes, tables, front matter, comments and CRLF line ends.
std::string generate_document(Random& random);

}  // namespace tovra::memory::markdown::testing
