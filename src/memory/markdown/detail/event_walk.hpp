#pragma once

#include <string_view>

#include "platform/commonmark/parser.hpp"

namespace tovra::memory::markdown::detail {

// Runs the markdown parser once over `text`, with the memory dialect's extensions, and hands
// every event to each pass in turn (`pass.on(event)`). A pass that keeps a record per block of
// some kind first learns how many blocks of each kind the text holds (`pass.reserve(counts)`).
template <class Pass>
concept ReservingPass = requires(Pass& pass, const platform::commonmark::BlockCounts& counts) {
    pass.reserve(counts);
};

template <class... Passes>
void walk_events(std::string_view text, Passes&... passes) {
    platform::commonmark::Parser parser(text, platform::commonmark::Options::memory_dialect());
    if constexpr ((ReservingPass<Passes> || ...)) {
        const platform::commonmark::BlockCounts counts = parser.block_counts();
        const auto reserve = [&counts]<class Pass>(Pass& pass) {
            if constexpr (ReservingPass<Pass>) {
                pass.reserve(counts);
            }
        };
        (reserve(passes), ...);
    }
    while (const platform::commonmark::Event* event = parser.next()) {
        (passes.on(*event), ...);
    }
}

}  // namespace tovra::memory::markdown::detail
