#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tovra::facts::common {

// A hash of a short text (an identifier, mostly) and a number that goes with it: eight bytes at a
// time, then the rest byte by byte.
inline std::uint64_t text_hash(std::string_view text, std::uint64_t seed) noexcept {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t hash = (seed + text.size()) * kMultiplier;
    const char* at = text.data();
    std::size_t left = text.size();
    for (; left >= 8; left -= 8, at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    }
    std::uint64_t tail = 0;
    for (std::size_t i = 0; i < left; ++i) {
        tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    }
    hash = (hash ^ tail) * kMultiplier;
    return hash ^ (hash >> 32);
}

// Texts, each under a group number, as small numbers in the order first met: the same text in
// the same group has the same number. The texts are borrowed, not copied. An open table of slots
// (linear probing, at most half full), so a lookup allocates nothing and a new text only when the
// table doubles.
class NumberedTexts {
  public:
    // The number of `text` in `group`, given it now if it has none.
    std::uint32_t id(std::uint32_t group, std::string_view text) {
        if ((count_ + 1) * 2 > slots_.size()) {
            grow();
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = text_hash(text, group) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.id == kEmpty) {
                slot = {text, group, count_};
                return count_++;
            }
            if (slot.group == group && slot.text.size() == text.size() &&
                (slot.text.data() == text.data() || slot.text == text)) {
                return slot.id;
            }
        }
    }

    std::size_t size() const noexcept { return count_; }

  private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    struct Slot {
        std::string_view text;
        std::uint32_t group = 0;
        std::uint32_t id = kEmpty;
    };

    void grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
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
