#include "platform/python_syntax/arena.hpp"

#include <algorithm>

namespace tovra::platform::python_syntax {

void* Arena::allocate_overaligned(std::size_t bytes, std::size_t alignment) {
    const auto padding = [&] {
        const auto address = reinterpret_cast<std::uintptr_t>(cursor_);
        return (alignment - address % alignment) % alignment;
    };
    if (static_cast<std::size_t>(limit_ - cursor_) < padding() + round_up(bytes)) {
        grow(round_up(bytes) + alignment);
    }
    std::byte* result = cursor_ + padding();
    cursor_ = result + round_up(bytes);
    return result;
}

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
