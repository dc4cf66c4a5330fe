#pragma once

#include "memory/markdown/detail/dialect/mask.hpp"
#include "platform/commonmark/models.hpp"

namespace tovra::memory::markdown::detail::dialect {

// Hides, from a document's events, what the dialect must not look into: code blocks, inline
// code and markdown links (autolinks included), each over its whole range.
class MarkdownMaskPass {
  public:
    explicit MarkdownMaskPass(std::size_t length) : mask_(length) {}

    void on(const platform::commonmark::Event& event);

    Mask take() { return std::move(mask_); }

  private:
    Mask mask_;
};

}  // namespace tovra::memory::markdown::detail::dialect
