#include "facts/families/annotation/detail/scope.hpp"

#include <algorithm>

namespace tovra::facts::families::annotation::detail {

bool Scope::declare(std::string_view name) {
    if (!index_.empty()) {
        return index_.insert(name).second;
    }
    if (std::ranges::find(names_, name) != names_.end()) {
        return false;
    }
    names_.push_back(name);
    if (names_.size() > kListedNames) {
        index_.insert(names_.begin(), names_.end());
    }
    return true;
}

void Scope::clear() noexcept {
    names_.clear();
    index_.clear();
}

}  // namespace tovra::facts::families::annotation::detail
