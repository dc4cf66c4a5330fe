#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "facts/common/numbered_texts.hpp"

namespace tovra::facts::common {

// A set of borrowed names. Most sets hold a handful, looked up by comparing them all; past
// kScanned names an open table of their places (linear probing, at most half full) finds them.
// Names are kept in the order first inserted; an erased name stays in its place, marked, so
// erasing costs no more than a lookup.
class NameSet {
  public:
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = const std::string_view&;

        Iterator() = default;
        Iterator(const NameSet* set, std::size_t at) : set_(set), at_(at) { skip(); }
        reference operator*() const noexcept { return set_->entries_[at_].name; }
        Iterator& operator++() noexcept {
            ++at_;
            skip();
            return *this;
        }
        Iterator operator++(int) noexcept {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator& left, const Iterator& right) noexcept {
            return left.at_ == right.at_;
        }

      private:
        void skip() noexcept {
            while (at_ < set_->entries_.size() && set_->entries_[at_].erased) {
                ++at_;
            }
        }
        const NameSet* set_ = nullptr;
        std::size_t at_ = 0;
    };

    void insert(std::string_view name) {
        const std::size_t at = find(name);
        if (at != kAbsent) {
            entries_[at].erased = false;
            return;
        }
        if (entries_.empty()) {
            entries_.reserve(kScanned);  // most sets never need more
        }
        entries_.push_back({name, false});
        if (!table_.empty() || entries_.size() > kScanned) {
            if ((entries_.size() * 2 > table_.size())) {
                rebuild();
            } else {
                place(entries_.size() - 1);
            }
        }
    }
    template <class It>
    void insert(It first, It last) {
        for (; first != last; ++first) {
            insert(std::string_view(*first));
        }
    }

    bool contains(std::string_view name) const noexcept {
        const std::size_t at = find(name);
        return at != kAbsent && !entries_[at].erased;
    }

    void erase(std::string_view name) noexcept {
        if (const std::size_t at = find(name); at != kAbsent) {
            entries_[at].erased = true;
        }
    }

    Iterator begin() const noexcept { return Iterator(this, 0); }
    Iterator end() const noexcept { return Iterator(this, entries_.size()); }

  private:
    static constexpr std::size_t kScanned = 8;
    static constexpr std::size_t kAbsent = SIZE_MAX;
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    // The place of the name in entries_ (erased or not), or kAbsent.
    std::size_t find(std::string_view name) const noexcept {
        if (table_.empty()) {
            for (std::size_t at = 0; at < entries_.size(); ++at) {
                if (same_text(entries_[at].name, name)) {
                    return at;
                }
            }
            return kAbsent;
        }
        const std::size_t mask = table_.size() - 1;
        for (std::size_t slot = text_hash(name, 0) & mask;; slot = (slot + 1) & mask) {
            if (table_[slot] == kEmpty) {
                return kAbsent;
            }
            if (same_text(entries_[table_[slot]].name, name)) {
                return table_[slot];
            }
        }
    }

    void place(std::size_t at) {
        const std::size_t mask = table_.size() - 1;
        std::size_t slot = text_hash(entries_[at].name, 0) & mask;
        while (table_[slot] != kEmpty) {
            slot = (slot + 1) & mask;
        }
        table_[slot] = static_cast<std::uint32_t>(at);
    }

    void rebuild() {
        std::size_t size = 32;
        while (size < entries_.size() * 4) {
            size *= 2;
        }
        table_.assign(size, kEmpty);
        for (std::size_t at = 0; at < entries_.size(); ++at) {
            place(at);
        }
    }

    struct Entry {
        std::string_view name;
        bool erased = false;
    };
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> table_;  // places in entries_, kEmpty for a free slot
};

}  // namespace tovra::facts::common
