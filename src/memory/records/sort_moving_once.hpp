#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace tovra::memory::records {

// Puts `values` in the order `order` gives, a permutation of their positions: position `to`
// takes the value at `order[to]`. Each value moves once, along the cycles of the permutation, and
// no second list of them is made. `order` is left as the identity.
template <class T>
void apply_order(std::vector<T>& values, std::vector<std::size_t>& order) {
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) {
            continue;
        }
        T held = std::move(values[start]);
        std::size_t to = start;
        for (;;) {
            const std::size_t from = order[to];
            order[to] = to;
            if (from == start) {
                values[to] = std::move(held);
                break;
            }
            values[to] = std::move(values[from]);
            to = from;
        }
    }
}

// Sorts `values` stably by `before`, moving each value at most once: the sort orders positions
// only, then the values follow that order (apply_order), so that neither the sort's steps nor a
// second list move whole records. A list already in order is left after one pass of
// comparisons.
template <class T, class Before>
void stable_sort_moving_once(std::vector<T>& values, Before before) {
    if (std::is_sorted(values.begin(), values.end(), before)) {
        return;
    }
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&values, &before](std::size_t a, std::size_t b) {
        return before(values[a], values[b]);
    });
    apply_order(values, order);
}

}  // namespace tovra::memory::records
