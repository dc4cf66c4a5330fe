#include "facts/families/annotation/detail/scope.hpp"

namespace tovra::facts::families::annotation::detail {
namespace {

// The length of a name with its first and last bytes: equal for equal names.
std::uint32_t name_key(std::string_view name) noexcept {
    if (name.empty()) {
        return 0;
    }
    return static_cast<std::uint32_t>(name.size() & 0xFFFF) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name.front())) << 8 |
           static_cast<unsigned char>(name.back());
}

}  // namespace

bool Scope::declare(std::string_view name) {
    if (!index_.empty()) {
        return index_.insert(name).second;
    }
    const std::uint32_t key = name_key(name);
    // A bit of the key's hash: a name whose bit no listed name has set is new, without a scan.
    const std::uint64_t bit = std::uint64_t{1} << ((key * 0x9E3779B97F4A7C15ULL) >> 58);
    if ((seen_ & bit) != 0) {
        for (std::size_t i = 0; i < listed_; ++i) {
            if (keys_[i] == key && names_[i] == name) {
                return false;
            }
        }
    }
    if (listed_ < kListedNames) {
        names_[listed_] = name;
        keys_[listed_] = key;
        seen_ |= bit;
        ++listed_;
        return true;
    }
    index_.insert(names_.begin(), names_.end());
    index_.insert(name);
    return true;
}

void Scope::clear() noexcept {
    listed_ = 0;
    seen_ = 0;
    if (!index_.empty()) {
        index_.clear();
    }
}

}  // namespace tovra::facts::families::annotation::detail
