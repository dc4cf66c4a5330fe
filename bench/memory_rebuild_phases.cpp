// One memory rebuild with the time of each phase: discovery, loading (reading and parsing),
// the rows of the batches, skill files, link resolution, link rows, diagnostics, commit, and the
// publication around the build (temporary file, flush, rename). Driven by memory_rebuild.py.
//
//   build/bench/bench_memory_rebuild_phases REPOSITORY_ROOT DATABASE_PATH

#include <chrono>
#include <cstdio>
#include <string>

#include "memory/corpus/main/load_discovered_memory_corpus.hpp"
#include "memory/engine/detail/publication/publishing.hpp"
#include "memory/engine/detail/publication/streaming.hpp"
#include "memory/source/main/collect_memory_sources.hpp"

namespace {

namespace publication = tovra::memory::engine::detail::publication;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s REPOSITORY_ROOT DATABASE_PATH\n", argv[0]);
        return 2;
    }
    const auto started = Clock::now();
    auto discovery = tovra::memory::source::collect_memory_sources(argv[1]);
    const double discovery_seconds = seconds_since(started);
    publication::streaming::BuildTimings timings;
    double build_seconds = 0;
    const auto published = publication::publish(argv[2], [&](const std::string& path) {
        const auto build_started = Clock::now();
        auto built = publication::streaming::build(
            std::move(discovery), path, false,
            [](tovra::memory::source::DiscoveryResult documents) {
                return tovra::memory::corpus::main::load_discovered_memory_corpus(
                    std::move(documents));
            },
            &timings);
        build_seconds = seconds_since(build_started);
        return built;
    });
    const double total = seconds_since(started);
    if (!published) {
        std::fprintf(stderr, "%s\n", published.error().message().c_str());
        return 1;
    }
    const auto& summary = published.value().summary;
    std::printf(
        "discovery=%.6f loading=%.6f rows=%.6f skill_files=%.6f graph=%.6f links=%.6f "
        "diagnostics=%.6f commit=%.6f publication=%.6f total=%.6f documents=%llu "
        "sections=%llu list_items=%llu links_written=%llu tags=%llu skill_files_written=%llu\n",
        discovery_seconds, timings.loading, timings.rows, timings.skill_files, timings.graph,
        timings.links, timings.diagnostics, timings.commit,
        total - discovery_seconds - build_seconds, total,
        static_cast<unsigned long long>(summary.documents),
        static_cast<unsigned long long>(summary.sections),
        static_cast<unsigned long long>(summary.list_items),
        static_cast<unsigned long long>(summary.links),
        static_cast<unsigned long long>(summary.tags),
        static_cast<unsigned long long>(summary.skill_files));
    return 0;
}
