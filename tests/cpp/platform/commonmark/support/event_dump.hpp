#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/commonmark/models.hpp"

namespace tovra::platform::commonmark::testing {

// Short names for events, for readable expectations: "start link", "text", "end item", ...
std::string event_name(const Event& event);

// Every event of `markdown` as "<name> <source of its range>" (line feeds written as \n), one
// string per event.
std::vector<std::string> dump_events(std::string_view markdown,
                                     const Options& options = Options::memory_dialect());

}  // namespace tovra::platform::commonmark::testing
