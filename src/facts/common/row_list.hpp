#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/python_syntax/arena.hpp"

namespace tovra::facts::common {

// A list of rows kept in an arena that the rows holding the list own (their texts), so that a
// row needs no allocation of its own. It reads like a constant list and compares by its rows.
// The rows kept must need no destructor: the arena never runs one.
template <class Row>
class RowList {
  public:
    RowList() = default;
    RowList(const Row* rows, std::size_t count) noexcept : rows_(rows, count) {}

    // A copy of `rows` kept in `arena`.
    static RowList copy(std::span<const Row> rows, platform::python_syntax::Arena& arena) {
        const std::span<const Row> kept = arena.copy(rows);
        return RowList(kept.data(), kept.size());
    }

    const Row* begin() const noexcept { return rows_.data(); }
    const Row* end() const noexcept { return rows_.data() + rows_.size(); }
    std::size_t size() const noexcept { return rows_.size(); }
    bool empty() const noexcept { return rows_.empty(); }
    const Row& front() const noexcept { return rows_.front(); }
    const Row& back() const noexcept { return rows_.back(); }
    const Row& operator[](std::size_t index) const noexcept { return rows_[index]; }
    operator std::span<const Row>() const noexcept { return rows_; }

    friend bool operator==(const RowList& left, const RowList& right) noexcept {
        return equal(left.rows_, right.rows_);
    }
    friend bool operator==(const RowList& list, const std::vector<Row>& rows) noexcept {
        return equal(list.rows_, rows);
    }

  private:
    static bool equal(std::span<const Row> left, std::span<const Row> right) noexcept {
        if (left.size() != right.size()) {
            return false;
        }
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (!(left[i] == right[i])) {
                return false;
            }
        }
        return true;
    }

    std::span<const Row> rows_;
};

}  // namespace tovra::facts::common
