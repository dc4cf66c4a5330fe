#include "native/catalogue/rule_catalogue.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace tovra::native::catalogue {
namespace {

// A code of up to seven bytes as one number: its bytes and its length, so that two codes have
// the same key exactly when their texts are equal. Longer texts have none (0).
constexpr std::uint64_t code_key(std::string_view code) noexcept {
    if (code.empty() || code.size() > 7) {
        return 0;
    }
    std::uint64_t key = code.size();
    for (const char byte : code) {
        key = (key << 8) | static_cast<unsigned char>(byte);
    }
    return key;
}

// The catalogue's entries by the keys of their codes, in an open-addressing table twice the
// catalogue's size or more: a lookup hashes the key and probes a slot or two.
class EntriesByKey {
  public:
    EntriesByKey() noexcept {
        for (const RuleEntry& entry : RULE_FACT_FAMILIES) {
            const std::uint64_t key = code_key(entry.code);
            std::size_t slot = slot_of(key);
            while (slots_[slot].entry != nullptr) {
                slot = (slot + 1) % kSlots;
            }
            slots_[slot] = {key, &entry};
        }
    }

    const RuleEntry* find(std::uint64_t key) const noexcept {
        for (std::size_t slot = slot_of(key);; slot = (slot + 1) % kSlots) {
            if (slots_[slot].entry == nullptr) {
                return nullptr;
            }
            if (slots_[slot].key == key) {
                return slots_[slot].entry;
            }
        }
    }

  private:
    // A power of two at least twice the catalogue's size; a slot is the top bits of the key's
    // product with a large odd number.
    static constexpr std::size_t kSlots = std::bit_ceil(2 * kRuleCount);
    static constexpr int kSlotBits = std::countr_zero(kSlots);

    static std::size_t slot_of(std::uint64_t key) noexcept {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits));
    }

    struct Slot {
        std::uint64_t key = 0;
        const RuleEntry* entry = nullptr;
    };
    std::array<Slot, kSlots> slots_{};
};

// What every line of the catalogue must be, checked once here rather than in every file that
// includes the table.
constexpr bool every_code_has_a_key() noexcept {
    return std::all_of(std::begin(RULE_FACT_FAMILIES), std::end(RULE_FACT_FAMILIES),
                       [](const RuleEntry& entry) { return code_key(entry.code) != 0; });
}
static_assert(every_code_has_a_key(), "every catalogue code is one to seven bytes long");

constexpr bool every_code_has_its_rule() noexcept {
    return std::all_of(std::begin(RULE_FACT_FAMILIES), std::end(RULE_FACT_FAMILIES),
                       [](const RuleEntry& entry) { return entry.rule != nullptr; });
}
static_assert(every_code_has_its_rule(), "every catalogue line names the rule of its code");

constexpr bool every_code_once() noexcept {
    for (std::size_t i = 0; i < kRuleCount; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (RULE_FACT_FAMILIES[i].code == RULE_FACT_FAMILIES[j].code) {
                return false;
            }
        }
    }
    return true;
}
static_assert(every_code_once(), "every catalogue code has one line");

}  // namespace

const RuleEntry* find_rule(std::string_view code) noexcept {
    static const EntriesByKey by_key;
    const std::uint64_t key = code_key(code);
    return key == 0 ? nullptr : by_key.find(key);
}

bool declares_option(std::string_view code, std::string_view name) noexcept {
    const RuleEntry* entry = find_rule(code);
    return entry != nullptr &&
           std::find(entry->options.begin(), entry->options.end(), name) != entry->options.end();
}

std::size_t catalogue_index(const RuleEntry& entry) noexcept {
    return static_cast<std::size_t>(&entry - RULE_FACT_FAMILIES);
}

}  // namespace tovra::native::catalogue
