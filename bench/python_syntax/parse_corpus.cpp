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

namespace syntax = tovra::platform::python_syntax;

namespace {

std::vector<std::string> read_sources() {
    std::vector<std::string> sources;
    std::string header;
    while (std::getline(std::cin, header)) {
        std::string source(std::stoul(header), '\0');
        std::cin.read(source.data(), static_cast<std::streamsize>(source.size()));
        sources.push_back(std::move(source));
    }
    return sources;
}

template <class Body>
double best_seconds(int rounds, Body body) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count());
    }
    return best;
}

}  // namespace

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
