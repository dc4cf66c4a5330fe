#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tovra::facts::common {

// A hash of a short text (an identifier, mostly) and a number that goes with it: eight bytes at a
// time, the last eight (or, for shorter texts, four or fewer) read at once, overlapping what came
// before; the length goes into the hash, so that overlapping reads tell texts apart.
inline std::uint64_t text_hash(std::string_view text, std::uint64_t seed) noexcept {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::uint64_t hash = (seed + size) * kMultiplier;
    std::uint64_t tail = 0;
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + at, 8);
            hash = (hash ^ word) * kMultiplier;
            hash ^= hash >> 29;
        }
        std::memcpy(&tail, data + size - 8, 8);
    } else if (size >= 4) {
        std::uint32_t first;
        std::uint32_t last;
        std::memcpy(&first, data, 4);
        std::memcpy(&last, data + size - 4, 4);
        tail = (static_cast<std::uint64_t>(first) << 32) | last;
    } else if (size != 0) {
        tail = static_cast<std::uint64_t>(static_cast<unsigned char>(data[0])) |
               static_cast<std::uint64_t>(static_cast<unsigned char>(data[size / 2])) << 8 |
               static_cast<std::uint64_t>(static_cast<unsigned char>(data[size - 1])) << 16;
    }
    hash = (hash ^ tail) * kMultiplier;
    return hash ^ (hash >> 32);
}

// Whether two texts are equal, compared in place: identifiers are short, and a call of memcmp
// costs more than the comparison.
inline bool same_text(std::string_view left, std::string_view right) noexcept {
    const std::size_t size = left.size();
    if (size != right.size()) {
        return false;
    }
    const char* const a = left.data();
    const char* const b = right.data();
    if (a == b) {
        return true;
    }
    if (size >= 8) {
        std::uint64_t x;
        std::uint64_t y;
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            std::memcpy(&x, a + at, 8);
            std::memcpy(&y, b + at, 8);
            if (x != y) {
                return false;
            }
        }
        std::memcpy(&x, a + size - 8, 8);
        std::memcpy(&y, b + size - 8, 8);
        return x == y;
    }
    if (size >= 4) {
        std::uint32_t x[2];
        std::uint32_t y[2];
        std::memcpy(&x[0], a, 4);
        std::memcpy(&x[1], a + size - 4, 4);
        std::memcpy(&y[0], b, 4);
        std::memcpy(&y[1], b + size - 4, 4);
        return x[0] == y[0] && x[1] == y[1];
    }
    for (std::size_t at = 0; at < size; ++at) {
        if (a[at] != b[at]) {
            return false;
        }
    }
    return true;
}

// Texts, each under a group number, as small numbers in the order first met: the same text in
// the same group has the same number. The texts are borrowed, not copied. An open table of slots
// (linear probing, at most half full) that keeps each text's hash, so a lookup allocates nothing
// and compares texts only when their hashes agree, and a new text allocates only when the table
// doubles.
class NumberedTexts {
  public:
    // The number of `text` in `group`, given it now if it has none.
    [[gnu::always_inline]] std::uint32_t id(std::uint32_t group, std::string_view text) {
        if ((count_ + 1) * 2 > slots_.size()) {
            grow(count_ + 1);
        }
        const std::uint64_t hash = text_hash(text, group);
        const auto check = static_cast<std::uint32_t>(hash >> 32);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.id == kEmpty) {
                slot = {text, group, count_, check};
                return count_++;
            }
            if (slot.check == check && slot.group == group && same_text(slot.text, text)) {
                return slot.id;
            }
        }
    }

    // Makes room for `count` texts in all, so that the table does not grow before.
    void reserve(std::size_t count) {
        if (count * 2 > slots_.size()) {
            grow(count);
        }
    }

    std::size_t size() const noexcept { return count_; }

  private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    struct Slot {
        std::string_view text;
        std::uint32_t group = 0;
        std::uint32_t id = kEmpty;
        std::uint32_t check = 0;  // the high half of the text's hash
    };

    // A table at least twice as large as `count` and as the one before.
    void grow(std::size_t count) {
        std::size_t size = slots_.empty() ? 64 : slots_.size() * 2;
        while (size < count * 2) {
            size *= 2;
        }
        std::vector<Slot> old(size);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id == kEmpty) {
                continue;
            }
            std::size_t at = text_hash(slot.text, slot.group) & mask;
            while (slots_[at].id != kEmpty) {
                at = (at + 1) & mask;
            }
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::uint32_t count_ = 0;
};

}  // namespace tovra::facts::common
