#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/chunks/chunks.hpp"

namespace tovra::platform::python_syntax {

// Bump allocation for syntax trees: objects are carved from large blocks and freed all at once
// with the arena. Only trivially destructible objects go in, so nothing ever runs a destructor.
// One arena belongs to one parse; it is not shared between threads.
class Arena {
  public:
    // Where the blocks come from: the ordinary heap, or the chunks of the thread that allocates
    // (platform/chunks), for the trees of a parse that live as long as their batch.
    enum class Blocks : std::uint8_t { heap, chunks };

    Arena() = default;
    explicit Arena(Blocks blocks) noexcept : blocks_from_(blocks) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    void* allocate(std::size_t bytes, std::size_t alignment) {
        if (alignment > kGrain) {
            return allocate_overaligned(bytes, alignment);
        }
        // The cursor stays on a multiple of kGrain: no padding to work out.
        const std::size_t rounded = round_up(std::max<std::size_t>(bytes, 1));
        if (static_cast<std::size_t>(limit_ - cursor_) < rounded) {
            grow(rounded);
        }
        std::byte* result = cursor_;
        cursor_ += rounded;
        return result;
    }

    template <class T>
    T* make() {
        static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
        return new (allocate(sizeof(T), alignof(T))) T();
    }

    // A copy of `items` that lives as long as the arena.
    template <class T>
    std::span<const T> copy(std::span<const T> items) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        if (items.empty()) {
            return {};
        }
        auto* target = static_cast<T*>(allocate(items.size_bytes(), alignof(T)));
        std::memcpy(target, items.data(), items.size_bytes());
        return {target, items.size()};
    }

    std::string_view copy_text(std::string_view text) {
        const auto bytes = copy(std::span<const char>(text.data(), text.size()));
        return {bytes.data(), bytes.size()};
    }

    // A copy of `text` followed by `zeros` zero bytes that are not part of the view, so that a
    // scanning loop may read up to them past the text's end.
    std::string_view copy_text_padded(std::string_view text, std::size_t zeros) {
        auto* target = static_cast<char*>(allocate(text.size() + zeros, 1));
        if (!text.empty()) {
            std::memcpy(target, text.data(), text.size());
        }
        std::memset(target + text.size(), 0, zeros);
        return {target, text.size()};
    }

    // Bytes taken from the system so far.
    std::size_t reserved_bytes() const noexcept { return reserved_; }

    // Done allocating, on the thread that allocated: the unused end of the last block of chunks
    // goes back for the next arena there. Any later allocation takes a new block.
    void finish() noexcept;

  private:
    // Every allocation starts on a multiple of this, which suits every node of the tree.
    static constexpr std::size_t kGrain = alignof(std::uint64_t);
    static constexpr std::size_t round_up(std::size_t bytes) noexcept {
        return (bytes + kGrain - 1) & ~(kGrain - 1);
    }
    void* allocate_overaligned(std::size_t bytes, std::size_t alignment);
    void grow(std::size_t at_least);

    std::vector<chunks::Piece> blocks_;
    std::byte* cursor_ = nullptr;
    std::byte* limit_ = nullptr;
    std::size_t next_block_ = 16 * 1024;
    std::size_t reserved_ = 0;
    Blocks blocks_from_ = Blocks::heap;
};

}  // namespace tovra::platform::python_syntax
