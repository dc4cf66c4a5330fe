#pragma once

#include <cstddef>
#include <string_view>

#include "facts/positions/models.hpp"

namespace tovra::facts::mapping::detail {

// How many bytes of expression rows one build may make. A module's rows can grow with the
// square of its chains' length (every link of `a.b.c...` carries the text and the parts of the
// chain below it) and with its cube along method chains (every call of `q.f().g()...` carries
// the rows of the calls below it), so a build stops making rows once its budget is spent.
class RowBudget {
  public:
    explicit RowBudget(std::size_t bytes) noexcept : remaining_(bytes) {}

    // Takes `bytes` from the budget; false, and exhausted from then on, when they are not there.
    bool spend(std::size_t bytes) noexcept {
        if (exhausted_ || bytes > remaining_) {
            exhausted_ = true;
            return false;
        }
        remaining_ -= bytes;
        return true;
    }
    bool exhausted() const noexcept { return exhausted_; }

  private:
    std::size_t remaining_;
    bool exhausted_ = false;
};

// What every part of a build reads: the source with its line index, and the build's budget.
struct Input {
    const positions::LineIndex& lines;
    std::string_view source;
    RowBudget& budget;
};

}  // namespace tovra::facts::mapping::detail
