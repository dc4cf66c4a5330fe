#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "memory/markdown/detail/line_index.hpp"
#include "memory/markdown/models.hpp"
#include "platform/commonmark/models.hpp"

namespace tovra::memory::markdown::detail {

// Collects the fenced and indented code blocks of a document from its events, nested ones
// included, in document order.
class CodeBlockPass {
  public:
    CodeBlockPass(std::string_view text, const LineIndex& index) : text_(text), index_(index) {}

    void on(const platform::commonmark::Event& event);

    std::vector<MarkdownCodeBlock> take() { return std::move(blocks_); }

  private:
    struct OpenBlock {
        MarkdownCodeBlock block;
        platform::commonmark::Range range;
    };

    void finish();

    std::string_view text_;
    const LineIndex& index_;
    std::optional<OpenBlock> open_;
    std::vector<MarkdownCodeBlock> blocks_;
};

// The code blocks of a whole text, from a parser pass of their own.
std::vector<MarkdownCodeBlock> extract_code_blocks(std::string_view text, const LineIndex& index);

}  // namespace tovra::memory::markdown::detail
