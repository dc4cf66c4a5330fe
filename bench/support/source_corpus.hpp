#pragma once

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace tovra::bench {

// The sources a Python driver writes to standard input: each a decimal byte count on a line, then
// that many bytes.
inline std::vector<std::string> read_sources() {
    std::vector<std::string> sources;
    std::string header;
    while (std::getline(std::cin, header)) {
        std::string source(std::stoul(header), '\0');
        std::cin.read(source.data(), static_cast<std::streamsize>(source.size()));
        sources.push_back(std::move(source));
    }
    return sources;
}

// The best wall time of `rounds` runs of `body`, in seconds.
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

}  // namespace tovra::bench
