/*
 * Holds the slow paths of the bump allocator: requests with a large alignment, moving on to a new
 * block when the current one is too small, and giving back the unused tail at the end.
 */
#include "platform/python_syntax/arena.hpp"

#include <algorithm>

namespace tovra::platform::python_syntax {

void* Arena::allocate_overaligned(std::size_t bytes, std::size_t alignment) {
    const auto padding = [&] {
        const auto address = reinterpret_cast<std::uintptr_t>(cursor_);
        return (alignment - address % alignment) % alignment;
    };
    // padding() is evaluated again after grow because the cursor then lies in another block. With
    // alignment 16 and an address ending in hex 8 it gives 8; it stays below the alignment, so the
    // extra bytes requested cover it.
    if (static_cast<std::size_t>(limit_ - cursor_) < padding() + round_up(bytes)) {
        grow(round_up(bytes) + alignment);
    }
    std::byte* result = cursor_ + padding();
    cursor_ = result + round_up(bytes);
    return result;
}

void Arena::grow(std::size_t at_least) {
    constexpr std::size_t kLargestStep = std::size_t{1} << 20;
    // A request larger than the current step gets a block that fits it, and the rest of the
    // previous block stays unused.
    const std::size_t size = std::max(next_block_, at_least);
    blocks_.push_back(blocks_from_ == Blocks::chunks ? chunks::Piece::carve(at_least, size)
                                                    : chunks::Piece::own(size));
    cursor_ = blocks_.back().data();
    limit_ = cursor_ + blocks_.back().size();
    reserved_ += blocks_.back().size();
    next_block_ = std::min(next_block_ * 2, kLargestStep);
}

void Arena::finish() noexcept {
    if (blocks_.empty()) {
        return;
    }
    chunks::Piece& last = blocks_.back();
    const std::size_t before = last.size();
    last.keep_only(static_cast<std::size_t>(cursor_ - last.data()));
    reserved_ -= before - last.size();
    limit_ = cursor_;
}

}  // namespace tovra::platform::python_syntax
