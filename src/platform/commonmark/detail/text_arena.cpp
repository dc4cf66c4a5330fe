/*
 * Copies texts into shared blocks by advancing a free pointer, starting a new block when the next
 * text does not fit in the rest.
 */
#include "platform/commonmark/detail/text_arena.hpp"

#include <cstring>

namespace tovra::platform::commonmark::detail {

std::string_view TextArena::store(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    if (text.size() > free_size_) {
        // A new block is opened only for texts of at most 1024 bytes, so at most 1023 bytes of the
        // old one go unused.
        if (text.size() > kBlockSize / 4) {
            // Large texts get a block of their own and leave the current block in use.
            large_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
            std::memcpy(large_.back().get(), text.data(), text.size());
            return {large_.back().get(), text.size()};
        }
        blocks_.push_back(kept_ ? std::move(kept_)
                                : std::make_unique_for_overwrite<char[]>(kBlockSize));
        free_ = blocks_.back().get();
        free_size_ = kBlockSize;
    }
    char* copy = free_;
    std::memcpy(copy, text.data(), text.size());
    free_ += text.size();
    free_size_ -= text.size();
    return {copy, text.size()};
}

void TextArena::clear() {
    // With no blocks in use, kept_ stays as it is, so clearing twice keeps the spare block.
    if (!blocks_.empty()) {
        kept_ = std::move(blocks_.front());
    }
    blocks_.clear();
    large_.clear();
    free_ = nullptr;
    free_size_ = 0;
}

}  // namespace tovra::platform::commonmark::detail
