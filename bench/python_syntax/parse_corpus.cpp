// Times our parser over a corpus of Python sources: reads the sources from standard input (each a
// decimal byte count on a line, then that many bytes of UTF-8), parses all of them on one thread
// (best of a few rounds), then on all cores of the worker pool, and prints one JSON line with
// files, bytes, refused files and seconds. bench/python_syntax/compare_parsers.py runs it beside
// CPython's ast.parse.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/python_syntax/parser.hpp"
#include "platform/workers/worker_pool.hpp"
#include "support/source_corpus.hpp"

namespace syntax = tovra::platform::python_syntax;
using tovra::bench::best_seconds;
using tovra::bench::read_sources;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::vector<std::string> sources = read_sources();
    std::size_t bytes = 0;
    for (const std::string& source : sources) {
        bytes += source.size();
    }
    std::size_t refused = 0;
    const double single = best_seconds(rounds, [&] {
        refused = 0;
        for (const std::string& source : sources) {
            refused += syntax::parse_module(source).ok() ? 0 : 1;
        }
    });
    const double parallel = best_seconds(rounds, [&] {
        std::atomic<std::size_t> refusals{0};
        tovra::platform::workers::for_each_index(sources.size(), [&](std::size_t i) {
            refusals += syntax::parse_module(sources[i]).ok() ? 0 : 1;
        });
    });
    std::printf(
        "{\"files\": %zu, \"bytes\": %zu, \"refused\": %zu, \"seconds\": %.6f, "
        "\"parallel_seconds\": %.6f, \"workers\": %zu}\n",
        sources.size(), bytes, refused, single, parallel, tovra::platform::workers::worker_count());
    return 0;
}
