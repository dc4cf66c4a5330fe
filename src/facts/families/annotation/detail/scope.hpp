#pragma once

#include <string_view>
#include <unordered_set>
#include <vector>

namespace tovra::facts::families::annotation::detail {

// The names a function has declared so far. Most functions declare a handful, which a short list
// finds fastest; past that, a hash set keeps every lookup cheap however many there are.
class Scope {
  public:
    // Declares `name`; false when it was declared already.
    bool declare(std::string_view name);

    // Forgets every name, keeping the memory for the next function.
    void clear() noexcept;

  private:
    static constexpr std::size_t kListedNames = 16;

    std::vector<std::string_view> names_;
    std::unordered_set<std::string_view> index_;  // every name, once there are more than listed
};

}  // namespace tovra::facts::families::annotation::detail
