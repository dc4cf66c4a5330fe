#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tovra::facts::bindings {

// A name traced statically through a module's imports: the module as the import statement writes
// it (followed by any attribute parts between a module binding and the last part) and the name
// taken from it.
struct StaticReferenceRow {
    std::string module;
    std::string name;

    friend bool operator==(const StaticReferenceRow&, const StaticReferenceRow&) = default;
};

struct StaticReferenceHash {
    std::size_t operator()(const StaticReferenceRow& reference) const noexcept {
        const std::size_t module = std::hash<std::string>{}(reference.module);
        return module ^ (std::hash<std::string>{}(reference.name) + 0x9e3779b97f4a7c15ULL +
                         (module << 6) + (module >> 2));
    }
};

}  // namespace tovra::facts::bindings
