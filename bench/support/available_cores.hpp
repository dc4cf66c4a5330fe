#pragma once

#include <sched.h>

#include <cstddef>
#include <string>

namespace tovra::bench {

// The cores this process may run on (its affinity mask, which `taskset` narrows), not the
// processors the machine has.
inline std::size_t available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return static_cast<std::size_t>(CPU_COUNT(&set));
}

inline std::string available_cores_text() {
    return std::to_string(available_cores());
}

}  // namespace tovra::bench
