#include "platform/json/detail/list_cuts.hpp"

#include <algorithm>
#include <utility>

#include "platform/interruption/interruption.hpp"
#include "platform/json/raw_strings.hpp"

namespace tovra::platform::json::detail {
namespace {

// The bytes scanned between two looks at the interruption of the call.
constexpr std::size_t kScannedBetweenPolls = std::size_t{4} << 20;

bool json_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// A list or object open at the scan's place.
struct OpenContainer {
    bool list = false;
    std::size_t open = 0;
    std::size_t last_separator = 0;  // its bracket, or its last comma
    std::size_t largest = 0;         // bytes of its largest element so far
    // Commas between its elements, each at least the least range's bytes after the one before
    // (or the bracket): the places where it may be cut.
    std::vector<std::size_t> cuts;
};

// The list chosen so far.
struct Chosen {
    std::size_t open = 0;
    std::size_t close = 0;
    std::size_t depth = 0;
    std::size_t apart = 0;  // bytes of its elements but the largest
    std::vector<std::size_t> cuts;
};

}  // namespace

std::optional<ListCuts> cut_largest_list(std::string_view text, std::size_t maximum_depth,
                                         std::size_t least_bytes, std::size_t wanted) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    least_bytes = std::max<std::size_t>(least_bytes, 1);
    // The open containers, innermost last; those above `depth` are kept for their room.
    std::vector<OpenContainer> open;
    std::size_t depth = 0;
    Chosen chosen;
    std::size_t next_poll = kScannedBetweenPolls;
    for (std::size_t at = 0; at < size; ++at) {
        if (at >= next_poll) {
            interruption::stop_on_poll();
            next_poll = at + kScannedBetweenPolls;
        }
        switch (data[at]) {
            case '"':
                at = closing_quote(text, at + 1);
                break;
            case '[':
            case '{': {
                if (depth == maximum_depth) {
                    return std::nullopt;  // refused by the reader
                }
                if (depth == open.size()) {
                    open.emplace_back();
                }
                OpenContainer& container = open[depth++];
                container.list = data[at] == '[';
                container.open = at;
                container.last_separator = at;
                container.largest = 0;
                container.cuts.clear();
                break;
            }
            case ',': {
                if (depth == 0 || !open[depth - 1].list) {
                    break;
                }
                OpenContainer& list = open[depth - 1];
                list.largest = std::max(list.largest, at - list.last_separator - 1);
                list.last_separator = at;
                const std::size_t previous = list.cuts.empty() ? list.open : list.cuts.back();
                if (at - previous >= least_bytes) {
                    list.cuts.push_back(at);
                }
                break;
            }
            case ']':
            case '}': {
                if (depth == 0) {
                    return std::nullopt;
                }
                OpenContainer& container = open[depth - 1];
                if (container.list && !container.cuts.empty()) {
                    const std::size_t largest =
                        std::max(container.largest, at - container.last_separator - 1);
                    const std::size_t apart = at - container.open - 1 - largest;
                    if (apart > chosen.apart) {
                        chosen.open = container.open;
                        chosen.close = at;
                        chosen.depth = depth;
                        chosen.apart = apart;
                        std::swap(chosen.cuts, container.cuts);
                    }
                }
                --depth;
                break;
            }
            default:
                break;
        }
    }
    if (depth != 0 || chosen.cuts.empty()) {
        return std::nullopt;
    }
    // Ranges of about the same size, the target a share of what lies apart from the largest
    // element, which may end up alone in its range.
    const std::size_t target =
        std::max(least_bytes, chosen.apart / std::max<std::size_t>(wanted, 1));
    const auto first_byte = [&](std::size_t after) {
        while (after < chosen.close && json_space(data[after])) {
            ++after;
        }
        return after;
    };
    const auto end_byte = [&](std::size_t before) {
        while (before > chosen.open + 1 && json_space(data[before - 1])) {
            --before;
        }
        return before;
    };
    ListCuts cuts{chosen.open, chosen.close, chosen.depth, {}};
    std::size_t separator = chosen.open;
    for (const std::size_t comma : chosen.cuts) {
        if (comma - separator >= target) {
            cuts.ranges.push_back({first_byte(separator + 1), end_byte(comma)});
            separator = comma;
        }
    }
    cuts.ranges.push_back({first_byte(separator + 1), end_byte(chosen.close)});
    if (cuts.ranges.size() < 2) {
        return std::nullopt;
    }
    return cuts;
}

}  // namespace tovra::platform::json::detail
