// One memory rebuild with the time of each phase: discovery, loading (reading and parsing),
// the rows of the batches, skill files, link resolution, link rows, diagnostics, commit, and the
// publication around the build (temporary file, flush, rename), each in elapsed time and in
// processor time of the process (prefix cpu_), and the build's own phases also in processor time
// of the threads that write the index (prefix writer_). Driven by memory_rebuild.py.
//
//   build/bench/bench_memory_rebuild_phases REPOSITORY_ROOT DATABASE_PATH

#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "memory/corpus/load_discovered_memory_corpus.hpp"
#include "memory/engine/publication/index_build.hpp"
#include "memory/engine/publication/publishing.hpp"
#include "memory/source/collect_memory_sources.hpp"

namespace {

namespace publication = tovra::memory::engine::publication;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of the whole process, every thread.
double processor_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s REPOSITORY_ROOT DATABASE_PATH\n", argv[0]);
        return 2;
    }
    const auto started = Clock::now();
    const double started_processor = processor_seconds();
    auto discovery = tovra::memory::source::discover_memory_sources(argv[1]);
    const double discovery_seconds = seconds_since(started);
    const double discovery_processor = processor_seconds() - started_processor;
    publication::BuildTimings timings;
    double build_seconds = 0;
    double build_processor = 0;
    const auto published = publication::publish(argv[2], [&](const std::string& path) {
        const auto build_started = Clock::now();
        const double build_started_processor = processor_seconds();
        auto built = publication::build_index(
            std::move(discovery.result), path, false,
            [](tovra::memory::source::DiscoveryResult documents) {
                return tovra::memory::corpus::load_discovered_memory_corpus(std::move(documents));
            },
            &timings, &discovery.tracking);
        build_seconds = seconds_since(build_started);
        build_processor = processor_seconds() - build_started_processor;
        return built;
    });
    const double total = seconds_since(started);
    if (!published) {
        std::fprintf(stderr, "%s\n", published.error().message().c_str());
        return 1;
    }
    const auto& summary = published.value().summary;
    const auto print_phases = [](const char* prefix, const publication::PhaseSeconds& phases) {
        std::printf(
            "%sloading=%.6f %srows=%.6f %sskill_files=%.6f %sgraph=%.6f %slinks=%.6f "
            "%sdiagnostics=%.6f %scommit=%.6f ",
            prefix, phases.loading, prefix, phases.rows, prefix, phases.skill_files, prefix,
            phases.graph, prefix, phases.links, prefix, phases.diagnostics, prefix, phases.commit);
    };
    print_phases("", timings.elapsed);
    print_phases("cpu_", timings.processor);
    print_phases("writer_", timings.writer);
    std::printf(
        "discovery=%.6f cpu_discovery=%.6f publication=%.6f cpu_publication=%.6f total=%.6f "
        "cpu_total=%.6f documents=%llu sections=%llu list_items=%llu links_written=%llu "
        "tags=%llu skill_files_written=%llu\n",
        discovery_seconds, discovery_processor, total - discovery_seconds - build_seconds,
        processor_seconds() - build_processor - discovery_processor - started_processor, total,
        processor_seconds() - started_processor, static_cast<unsigned long long>(summary.documents),
        static_cast<unsigned long long>(summary.sections),
        static_cast<unsigned long long>(summary.list_items),
        static_cast<unsigned long long>(summary.links),
        static_cast<unsigned long long>(summary.tags),
        static_cast<unsigned long long>(summary.skill_files));
    return 0;
}
