/*
 * Finds line starts by jumping from one line feed to the next with `memchr`.
 */
#include "facts/positions/detail/line_index.hpp"

#include <cstring>

namespace tovra::facts::positions::detail {

std::vector<std::uint64_t> line_start_offsets(std::string_view source) {
    std::vector<std::uint64_t> starts{0};
    const char* const begin = source.data();
    const char* const end = begin + source.size();
    for (const char* at = begin; at != end;) {
        const auto* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
        if (feed == nullptr) {
            break;
        }
        at = feed + 1;
        // A trailing line feed adds a start equal to the source size: "a\nb\n" gives 0, 2, 4.
        starts.push_back(static_cast<std::uint64_t>(at - begin));
    }
    return starts;
}

}  // namespace tovra::facts::positions::detail
