/*
 * Walks the key name by name, cutting off each with its slash, and stops at the first forbidden
 * one.
 */
#include "native/cache/detail/persistence/record_keys.hpp"

namespace tovra::native::cache::detail::persistence {

bool is_valid_record_key(std::string_view key) {
    if (key.empty() || key.front() == '/') {
        return false;
    }
    bool first = true;
    while (true) {
        const std::size_t slash = key.find('/');
        const std::string_view name = key.substr(0, slash);
        // "a/../b" and "./a" are refused here, while "a/./b" passes.
        if (name == ".." || (first && name == ".")) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        key.remove_prefix(slash + 1);
        first = false;
    }
}

}  // namespace tovra::native::cache::detail::persistence
