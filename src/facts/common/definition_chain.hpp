#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "facts/common/definition_identity.hpp"
#include "facts/common/row_ref.hpp"

namespace tovra::facts::common {

// One definition of a module, kept in the module's table of definitions (EnclosingDefinitions).
using DefinitionRef = RowRef<DefinitionIdentityRow>;

// The classes, or the functions, around a node, nearest first: a run of rows in the module's
// table of definitions, shared by every row that stands in the same place. It reads like a
// constant list and compares by its rows.
class DefinitionChain {
  public:
    DefinitionChain() = default;
    DefinitionChain(const DefinitionIdentityRow* rows, std::size_t count) noexcept
        : rows_(rows, count) {}

    const DefinitionIdentityRow* begin() const noexcept { return rows_.data(); }
    const DefinitionIdentityRow* end() const noexcept { return rows_.data() + rows_.size(); }
    std::size_t size() const noexcept { return rows_.size(); }
    bool empty() const noexcept { return rows_.empty(); }
    const DefinitionIdentityRow& front() const noexcept { return rows_.front(); }
    const DefinitionIdentityRow& operator[](std::size_t index) const noexcept {
        return rows_[index];
    }
    operator std::span<const DefinitionIdentityRow>() const noexcept { return rows_; }

    friend bool operator==(const DefinitionChain& left, const DefinitionChain& right) noexcept {
        return equal(left.rows_, right.rows_);
    }
    friend bool operator==(const DefinitionChain& chain,
                           const std::vector<DefinitionIdentityRow>& rows) noexcept {
        return equal(chain.rows_, rows);
    }

  private:
    static bool equal(std::span<const DefinitionIdentityRow> left,
                      std::span<const DefinitionIdentityRow> right) noexcept {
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

    std::span<const DefinitionIdentityRow> rows_;
};

}  // namespace tovra::facts::common
