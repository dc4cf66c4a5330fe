#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovra::memory::markdown::detail::dialect {

// One flag per byte of a document: a hidden byte takes no part in the dialect's later steps.
class Mask {
  public:
    explicit Mask(std::size_t length) : hidden_(length, 0) {}

    std::size_t size() const { return hidden_.size(); }
    bool hidden(std::size_t at) const { return hidden_[at] != 0; }

    // Hides [start, end), clamped to the text.
    void hide(std::size_t start, std::size_t end);

  private:
    std::vector<std::uint8_t> hidden_;
};

}  // namespace tovra::memory::markdown::detail::dialect
