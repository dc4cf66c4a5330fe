#pragma once

#include <string_view>

#include "platform/commonmark/parser.hpp"

namespace tovra::memory::markdown::detail {

// Runs the markdown parser once over `text`, with the memory dialect's extensions, and hands
// every event to each pass in turn (`pass.on(event)`).
template <class... Passes>
void walk_events(std::string_view text, Passes&... passes) {
    platform::commonmark::Parser parser(text, platform::commonmark::Options::memory_dialect());
    while (const platform::commonmark::Event* event = parser.next()) {
        (passes.on(*event), ...);
    }
}

}  // namespace tovra::memory::markdown::detail
