#include "platform/python_syntax/arena.hpp"

#include <algorithm>

namespace tovra::platform::python_syntax {

void Arena::grow(std::size_t at_least) {
    constexpr std::size_t kLargestStep = std::size_t{1} << 20;
    const std::size_t size = std::max(next_block_, at_least);
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    cursor_ = blocks_.back().get();
    limit_ = cursor_ + size;
    reserved_ += size;
    next_block_ = std::min(next_block_ * 2, kLargestStep);
}

}  // namespace tovra::platform::python_syntax
