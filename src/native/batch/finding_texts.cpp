#include "native/batch/finding_texts.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace tovra::native::batch {
namespace {

constexpr unsigned kPartBits = 6;
constexpr std::uint32_t kParts = std::uint32_t{1} << kPartBits;
constexpr std::uint32_t kMostPerPart = (std::uint32_t{1} << (32 - kPartBits)) - 1;
constexpr std::size_t kFirstSlots = 64;
constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;

// A hash of the bytes, eight at a time: fast on texts of a few dozen bytes. Its top bits choose
// the part of the table, its low bits the slot within the part.
std::uint64_t text_hash(std::string_view text) {
    std::uint64_t hash = text.size() * kMultiplier;
    const char* bytes = text.data();
    std::size_t left = text.size();
    const auto mix = [&](std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    for (; left >= 8; left -= 8, bytes += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        mix(word);
    }
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, left);
        mix(word);
    }
    return (hash ^ (hash >> 32)) * kMultiplier;
}

}  // namespace

// One part of the table: the texts whose hash falls to it, under a lock of its own, on cache
// lines of its own.
struct alignas(64) FindingTexts::Part {
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t index = 0;  // 1 for the part's first text, ...; 0: empty
    };

    mutable std::mutex mutex;
    std::vector<Slot> slots;              // a power of two in size, at most half used
    std::vector<std::string_view> texts;  // by index - 1, into the chunks
    std::vector<std::unique_ptr<char[]>> chunks;
    char* free_at = nullptr;     // the first unused byte of the last chunk
    std::size_t chunk_left = 0;  // unused bytes from there

    // The index of the text, added when new.
    std::uint32_t index(std::string_view text, std::uint64_t hash) {
        if (slots.empty()) {
            slots.resize(kFirstSlots);
        }
        const std::size_t mask = slots.size() - 1;
        std::size_t at = hash & mask;
        for (;; at = (at + 1) & mask) {
            const Slot& slot = slots[at];
            if (slot.index == 0) {
                break;
            }
            if (slot.hash == hash && texts[slot.index - 1] == text) {
                return slot.index;
            }
        }
        if (texts.size() >= kMostPerPart) {
            throw std::length_error("too many distinct finding texts");
        }
        texts.push_back(keep(text));
        const auto index = static_cast<std::uint32_t>(texts.size());
        slots[at] = Slot{hash, index};
        if (texts.size() * 2 > slots.size()) {
            grow();
        }
        return index;
    }

    // The text copied into the chunks, where it stays.
    std::string_view keep(std::string_view text) {
        if (text.empty()) {
            return {};
        }
        if (text.size() > chunk_left) {
            const std::size_t size = std::max(kChunkBytes, text.size());
            chunks.push_back(std::make_unique_for_overwrite<char[]>(size));
            free_at = chunks.back().get();
            chunk_left = size;
        }
        char* at = free_at;
        std::memcpy(at, text.data(), text.size());
        free_at += text.size();
        chunk_left -= text.size();
        return {at, text.size()};
    }

    void grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        const std::size_t mask = slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index != 0) {
                std::size_t at = slot.hash & mask;
                while (slots[at].index != 0) {
                    at = (at + 1) & mask;
                }
                slots[at] = slot;
            }
        }
    }
};

FindingTexts::FindingTexts() : parts_(std::make_unique<Part[]>(kParts)) {}

FindingTexts::~FindingTexts() = default;

std::uint32_t FindingTexts::number(std::string_view text) {
    const std::uint64_t hash = text_hash(text);
    const auto part = static_cast<std::uint32_t>(hash >> (64 - kPartBits));
    Part& owner = parts_[part];
    const std::lock_guard lock(owner.mutex);
    return owner.index(text, hash) << kPartBits | part;
}

std::string_view FindingTexts::text(std::uint32_t number) const {
    const Part& owner = parts_[number & (kParts - 1)];
    const std::lock_guard lock(owner.mutex);
    return owner.texts[(number >> kPartBits) - 1];
}

std::vector<NumberedFinding> number_findings(
    std::span<const rules::engine::NativeFaultRow> findings, FindingTexts& texts) {
    std::vector<NumberedFinding> numbered;
    numbered.reserve(findings.size());
    // Codes come in runs: the code of the finding before and its number.
    const std::string* last_code = nullptr;
    std::uint32_t last_code_number = 0;
    const auto optional = [&](const std::optional<std::string>& text) {
        return text ? texts.number(*text) : std::uint32_t{0};
    };
    for (const auto& finding : findings) {
        if (last_code == nullptr || finding.code != *last_code) {
            last_code_number = texts.number(finding.code);
            last_code = &finding.code;
        }
        NumberedFinding& made = numbered.emplace_back();
        made.code = last_code_number;
        made.path = optional(finding.path);
        made.message = optional(finding.message);
        made.remediation = optional(finding.remediation);
        if (finding.has_position()) {
            made.line = finding.line;
            made.column = finding.column;
        }
    }
    return numbered;
}

rules::engine::Findings unnumber_findings(std::span<const NumberedFinding> findings,
                                          const FindingTexts& texts) {
    const auto optional = [&](std::uint32_t number) -> std::optional<std::string> {
        if (number == 0) {
            return std::nullopt;
        }
        return std::string(texts.text(number));
    };
    rules::engine::Findings rows;
    rows.reserve(findings.size());
    for (const NumberedFinding& finding : findings) {
        rows.push_back({std::string(texts.text(finding.code)), optional(finding.message),
                        optional(finding.remediation), optional(finding.path), finding.line,
                        finding.column});
    }
    return rows;
}

}  // namespace tovra::native::batch
