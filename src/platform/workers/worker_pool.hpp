#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovra::platform::workers {

// Stack size of every worker thread. Recursive walkers over syntax trees are bounded by the
// parser's depth limits; this leaves them a wide margin.
inline constexpr std::size_t kWorkerStackBytes = std::size_t{64} << 20;

// Number of threads of the process-wide pool (the processors available to the process).
std::size_t worker_count();

// Runs body(i) for every i in [0, count) on the process-wide pool, which is created on first
// use. The calling thread only waits, so the work always runs on a worker's large stack. Called
// from inside a body, it runs nested, and the worker waits only for that nested work, never
// taking up other items meanwhile; several threads may call it at once. Returns
// when all calls have finished; the first exception thrown by a call is rethrown here.
// `max_workers` of 1 runs everything on the calling thread, in index order (for tests that compare
// one worker with many); any other value uses the whole pool.
// In a child made by fork() after the pool started, whose pool threads do not exist, the work runs
// in order on a thread of its own with a worker's stack (here and in for_each_index_collected).
void for_each_index(std::size_t count, const std::function<void(std::size_t)>& body,
                    std::size_t max_workers = 0);

// Runs body(order[k]) for every position k of `order` (distinct indices) on the process-wide pool,
// starting the items in that order: put the costliest first, and the pool ends evenly. Meanwhile
// the calling thread, instead of only waiting, runs collect(indices) with the items finished
// since its last call, in the order they finished; every item whose body returned is collected
// exactly once, and the last call comes before this returns. A body that throws is not
// collected; its exception, or else one thrown by collect, is rethrown here once every item has
// finished (collect is not called again after it threw). Called from inside a body, the items
// run nested as in for_each_index and are collected once they have all finished.
// With `idle`, the calling thread runs idle() whenever no finished item waits for it, instead of
// waiting: idle does a short piece of work and answers whether it has more; once it answers
// false, it is called again only after the next collect. An exception from idle counts as one
// from collect. Where the calling thread cannot run idle beside the items (nested, or in a child
// made by fork()), idle runs first until it answers false. No item may wait for what collect or
// idle do: they run on the calling thread, which may take the interpreter lock for them.
void for_each_index_collected(std::span<const std::size_t> order,
                              const std::function<void(std::size_t)>& body,
                              const std::function<void(std::span<const std::size_t>)>& collect,
                              const std::function<bool()>& idle = {});

// Order-keeping parallel map: result i is fn(inputs[i]), whichever worker computed it.
template <class Inputs, class Fn>
auto parallel_map(const Inputs& inputs, Fn&& fn, std::size_t max_workers = 0) {
    using Result = std::decay_t<decltype(fn(*std::begin(inputs)))>;
    const std::size_t count = std::size(inputs);
    std::vector<std::optional<Result>> slots(count);
    for_each_index(
        count, [&](std::size_t i) { slots[i].emplace(fn(inputs[i])); }, max_workers);
    std::vector<Result> results;
    results.reserve(count);
    for (auto& slot : slots) {
        results.push_back(std::move(*slot));
    }
    return results;
}

}  // namespace tovra::platform::workers
