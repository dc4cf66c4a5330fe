#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace tovra::facts::families::annotation::detail {

// The names a function has declared so far. Most functions declare a handful, which a short list
// finds fastest (each name with a small key that rules out most others before their text is
// compared); past that, a hash set keeps every lookup cheap however many there are.
class Scope {
  public:
    // Declares `name`; false when it was declared already.
    bool declare(std::string_view name);

    // Forgets every name, keeping the memory for the next function.
    void clear() noexcept;

  private:
    static constexpr std::size_t kListedNames = 16;

    // The listed names, in place (no memory to take), with a key each.
    std::array<std::string_view, kListedNames> names_;
    std::array<std::uint32_t, kListedNames> keys_{};
    std::size_t listed_ = 0;
    std::uint64_t seen_ = 0;  // a bit per listed name, picked by its key
    std::unordered_set<std::string_view> index_;  // every name, once there are more than listed
};

}  // namespace tovra::facts::families::annotation::detail
