// libFuzzer target: any input, under the memory dialect and plain CommonMark, must give a sound
// event stream (ranges in bounds and nested, starts and ends paired, text events matching their
// source). A violation aborts with the list of problems.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/stream_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tovra::platform::commonmark::Options;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const Options& options : {Options::memory_dialect(), Options::commonmark()}) {
        const auto problems =
            tovra::platform::commonmark::testing::check_event_stream(text, options);
        if (!problems.empty()) {
            for (const auto& problem : problems) {
                std::fprintf(stderr, "%s\n", problem.c_str());
            }
            std::abort();
        }
    }
    return 0;
}
