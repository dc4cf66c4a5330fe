#pragma once

#include <optional>

namespace tovra::facts::common {

// A row kept once and referred to by many: by the rows of a family that repeat it (the call
// behind each of its edges) or by a table that a module's families share (its definitions). It
// reads like an optional row, compares by the row it refers to, and is valid as long as what
// holds the row (the rows of the same family, or the table those rows keep alive).
template <class Row>
class RowRef {
  public:
    RowRef() = default;
    explicit RowRef(const Row* row) noexcept : row_(row) {}

    explicit operator bool() const noexcept { return row_ != nullptr; }
    bool has_value() const noexcept { return row_ != nullptr; }
    const Row& operator*() const noexcept { return *row_; }
    const Row* operator->() const noexcept { return row_; }
    // The row, or null.
    const Row* get() const noexcept { return row_; }

    friend bool operator==(RowRef left, RowRef right) noexcept {
        return left.row_ == right.row_ ||
               (left.row_ != nullptr && right.row_ != nullptr && *left.row_ == *right.row_);
    }
    friend bool operator==(RowRef ref, const Row& row) noexcept {
        return ref.row_ != nullptr && *ref.row_ == row;
    }
    friend bool operator==(RowRef ref, std::nullopt_t) noexcept { return ref.row_ == nullptr; }

  private:
    const Row* row_ = nullptr;
};

}  // namespace tovra::facts::common
