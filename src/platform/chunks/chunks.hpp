#pragma once

#include <cstddef>

namespace tovra::platform::chunks {

struct Chunk;

// Memory for bump allocators whose contents live long and die together, such as the syntax
// trees of a batch: pieces carved one after another from 2 MiB chunks, each chunk aligned to its
// size and marked for transparent huge pages, so that filling it costs one page fault rather than
// 512. Each thread carves from a chunk of its own (no lock); a chunk goes back to a shared pool
// when its last piece is released, on any thread, and the pool hands it out again, its pages
// still mapped, until the module has been idle for a while (platform/pages/idle_return.hpp):
// then the free chunks go back to the system. A piece too large for a chunk has memory of its
// own.
class Piece {
  public:
    Piece() = default;
    Piece(Piece&& other) noexcept;
    Piece& operator=(Piece&& other) noexcept;
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;
    ~Piece();

    std::byte* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

    // A piece of at least `at_least` bytes carved from the calling thread's chunk: `wanted` bytes
    // when its chunk has them, else what is left there when that is `at_least` or more (so that
    // the end of a chunk is used), else `wanted` from a new chunk. The start is aligned to 16.
    static Piece carve(std::size_t at_least, std::size_t wanted);

    // A piece of `bytes` with memory of its own, from the ordinary heap.
    static Piece own(std::size_t bytes);

    // Keeps only the first `used` bytes: on the thread that carved it, while nothing has been
    // carved there since, the rest goes back to the chunk for the next piece; otherwise nothing
    // changes.
    void keep_only(std::size_t used) noexcept;

  private:
    Piece(std::byte* data, std::size_t size, Chunk* chunk) noexcept
        : data_(data), size_(size), chunk_(chunk) {}
    void release() noexcept;

    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    Chunk* chunk_ = nullptr;  // none for memory of its own
};

// The size of a chunk, and the largest piece carved from one.
inline constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
inline constexpr std::size_t kLargestCarved = kChunkBytes / 4;

}  // namespace tovra::platform::chunks
