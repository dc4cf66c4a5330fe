#include "platform/chunks/chunks.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/pages/idle_return.hpp"
#include "platform/pages/pages.hpp"

namespace tovra::platform::chunks {

// The head of a chunk, in its first bytes: how many pieces of it live, and one more while a
// thread carves from it.
struct alignas(64) Chunk {
    std::atomic<std::size_t> holders{1};
};

namespace {

constexpr std::size_t kAlignment = 16;
// Chunks kept for reuse once free, until the module is idle; beyond these, a free chunk is
// unmapped at once.
constexpr std::size_t kKeptChunks = 128;

constexpr std::size_t round_up(std::size_t bytes) noexcept {
    return (bytes + kAlignment - 1) & ~(kAlignment - 1);
}

std::byte* first_byte(Chunk* chunk) noexcept {
    return reinterpret_cast<std::byte*>(chunk) + sizeof(Chunk);
}

std::byte* end_byte(Chunk* chunk) noexcept {
    return reinterpret_cast<std::byte*>(chunk) + kChunkBytes;
}

// A fresh chunk from the system, aligned to its size so that it can be one large page; none when
// the system has no room.
Chunk* map_chunk() noexcept {
    static_assert(kChunkBytes == pages::kLargePage);
    void* room = pages::map_large(kChunkBytes);
    return room == nullptr ? nullptr : new (room) Chunk;
}

// The free chunks, the one freed last handed out first (its pages are the likeliest to be in
// the caches). They are kept while the module works, for the next batch, and given back to the
// system once it has been idle for a while (platform/pages/idle_return.hpp).
class Pool {
  public:
    Pool() { free_.reserve(kKeptChunks); }

    Chunk* take() noexcept {
        {
            const std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                Chunk* chunk = free_.back();
                free_.pop_back();
                chunk->holders.store(1, std::memory_order_relaxed);
                return chunk;
            }
        }
        return map_chunk();
    }

    void give(Chunk* chunk) noexcept {
        bool kept = false;
        {
            const std::lock_guard lock(mutex_);
            if (free_.size() < kKeptChunks) {
                free_.push_back(chunk);
                kept = true;
            }
        }
        if (!kept) {
            pages::unmap_large(chunk, kChunkBytes);
        }
        pages::freed_memory();
    }

    // Every free chunk back to the system.
    void give_back() noexcept {
        const std::lock_guard lock(mutex_);
        for (Chunk* chunk : free_) {
            pages::unmap_large(chunk, kChunkBytes);
        }
        free_.clear();
    }

    // Held across a fork, so that the child does not inherit it locked by a thread it lacks.
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

  private:
    std::mutex mutex_;
    std::vector<Chunk*> free_;  // room for kKeptChunks, so that giving one never allocates
};

Pool& pool() {
    // Never destroyed: threads may release their chunks while the process ends.
    static Pool* const shared = [] {
        auto* made = new Pool;
        pthread_atfork([] { pool().lock(); }, [] { pool().unlock(); }, [] { pool().unlock(); });
        pages::give_back_when_idle([]() noexcept { pool().give_back(); });
        return made;
    }();
    return *shared;
}

void drop(Chunk* chunk) noexcept {
    if (chunk->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        pool().give(chunk);
    }
}

// The chunk the thread carves from, and where.
struct Carver {
    Carver() = default;
    Carver(const Carver&) = delete;
    Carver& operator=(const Carver&) = delete;
    ~Carver() {
        if (chunk != nullptr) {
            drop(chunk);
        }
    }

    // Moves on to a new chunk: false when the system has none.
    bool renew() noexcept {
        Chunk* fresh = pool().take();
        if (fresh == nullptr) {
            return false;
        }
        if (chunk != nullptr) {
            drop(chunk);
        }
        chunk = fresh;
        cursor = first_byte(fresh);
        return true;
    }

    Chunk* chunk = nullptr;
    std::byte* cursor = nullptr;
};

Carver& carver() {
    thread_local Carver own;
    return own;
}

}  // namespace

Piece::Piece(Piece&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      chunk_(std::exchange(other.chunk_, nullptr)) {}

Piece& Piece::operator=(Piece&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        chunk_ = std::exchange(other.chunk_, nullptr);
    }
    return *this;
}

Piece::~Piece() {
    release();
}

void Piece::release() noexcept {
    if (chunk_ != nullptr) {
        drop(chunk_);
    } else if (data_ != nullptr) {
        ::operator delete(data_, std::align_val_t{kAlignment});
    }
    data_ = nullptr;
    size_ = 0;
    chunk_ = nullptr;
}

Piece Piece::own(std::size_t bytes) {
    const std::size_t size = round_up(std::max<std::size_t>(bytes, 1));
    return Piece(static_cast<std::byte*>(::operator new(size, std::align_val_t{kAlignment})), size,
                 nullptr);
}

Piece Piece::carve(std::size_t at_least, std::size_t wanted) {
    if (at_least > kLargestCarved) {
        return own(std::max(at_least, wanted));
    }
    const std::size_t minimum = round_up(std::max<std::size_t>(at_least, 1));
    const std::size_t full = std::clamp(round_up(wanted), minimum, kLargestCarved);
    Carver& own_carver = carver();
    std::size_t left = own_carver.chunk != nullptr
                           ? static_cast<std::size_t>(end_byte(own_carver.chunk) - own_carver.cursor)
                           : 0;
    if (left < minimum) {
        if (!own_carver.renew()) {
            return own(full);
        }
        left = static_cast<std::size_t>(end_byte(own_carver.chunk) - own_carver.cursor);
    }
    const std::size_t size = std::min(full, left);
    std::byte* const start = own_carver.cursor;
    own_carver.cursor += size;
    own_carver.chunk->holders.fetch_add(1, std::memory_order_relaxed);
    return Piece(start, size, own_carver.chunk);
}

void Piece::keep_only(std::size_t used) noexcept {
    const std::size_t kept = round_up(used);
    if (chunk_ == nullptr || kept >= size_) {
        return;
    }
    Carver& own_carver = carver();
    if (own_carver.chunk == chunk_ && own_carver.cursor == data_ + size_) {
        own_carver.cursor = data_ + kept;
        size_ = kept;
    }
}

}  // namespace tovra::platform::chunks
