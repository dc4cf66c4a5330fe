#pragma once

#include <functional>

namespace tovra::memory::engine {

// Asked now and then while a read of the index runs, from the thread that runs it; true ends
// the read, which then fails with SQLite's "interrupted". What counts as an interruption is the
// caller's (a pending Ctrl-C, for the Python bindings). An empty check never interrupts.
using Interruption = std::function<bool()>;

}  // namespace tovra::memory::engine
