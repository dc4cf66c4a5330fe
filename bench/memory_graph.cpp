// Corpus loading and graph resolution on a generated memory: 10,000 documents by default, half
// of them tasks with dependencies, each with 40 links in every form. Prints documents per second
// of loading and resolving, the share of loading spent in markdown parsing, and, as peers in the
// same run, the bare reading and hashing of the same files and the parse alone; then the link
// table the index build reads (`resolve_link_table`), with the page faults of the process.
//
//   build/bench/bench_memory_graph [DOCUMENTS]

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "memory/corpus/load_discovered_memory_corpus.hpp"
#include "memory/graph/resolve_memory_graph.hpp"
#include "memory/markdown/parse.hpp"
#include "memory/source/collect_memory_sources.hpp"
#include "memory_generator.hpp"
#include "platform/digest/sha256.hpp"
#include "platform/files/read_file.hpp"
#include "platform/workers/worker_pool.hpp"
#include "support/git_repositories.hpp"

namespace {

using namespace tovra::memory;
using Clock = std::chrono::steady_clock;

// Returns the shortest of `runs` elapsed times in seconds. What `work` assigns to captured
// variables remains after the last run, which need not be the fastest one; `main` takes its corpus
// and graph that way.
template <class Work>
double best_seconds(Work work, int runs = 3) {
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        const std::chrono::duration<double> took = Clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Page faults served without disk access since the process started, over its threads. The count
// only grows, so a caller takes the difference of two readings.
long minor_faults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double per_second(std::size_t count, double seconds) {
    return static_cast<double>(count) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t documents = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
    // The third group is what remains after the first two, so integer division loses no document:
    // 10000 splits into 5000, 3000 and 2000, and 7 into 3, 2 and 2.
    const testing::MemoryShape shape{documents / 2, documents * 3 / 10,
                                     documents - documents / 2 - documents * 3 / 10, 40, 3};
    tovra::testing::TemporaryDirectory root("bench-memory-graph");
    const auto files = testing::generate_memory(shape, 1);
    testing::write_memory(root.path(), files);
    // Discovery runs once, outside the timed regions, so the loading figures do not include it.
    const source::DiscoveryResult discovery = source::collect_memory_sources(root.path().string());

    std::size_t bytes = 0;
    const double read_and_hash = best_seconds([&] {
        // Reset in each run, otherwise the printed size would be the sum of three passes.
        bytes = 0;
        for (const auto& document : discovery.documents) {
            const auto content =
                tovra::platform::files::read_regular_file(document.filesystem_path);
            bytes += content->size();
            (void)tovra::platform::digest::sha256_hex(*content);
        }
    });
    // Parses the generated contents straight from memory, on this thread, so no file reading
    // enters the figure that the parsing shares are computed from.
    const double parse_alone = best_seconds([&] {
        for (const auto& file : files) {
            (void)markdown::parse(file.content);
        }
    });
    // Loading gets a fresh copy of the discovery result each time, which leaves the original
    // intact for the next run. The copying counts towards the measured time.
    const double load_serial = best_seconds([&] {
        (void)corpus::load_discovered_memory_corpus(source::DiscoveryResult(discovery), 1);
    });
    // Declared outside the lambda because the corpus of the last run is the input of the link
    // table and graph measurements below.
    corpus::MemoryCorpus loaded;
    const double load_parallel = best_seconds([&] {
        loaded = corpus::load_discovered_memory_corpus(source::DiscoveryResult(discovery));
    });
    // The first table is timed before anything else is resolved: the build makes it once.
    const graph::PackedLinks packed = graph::PackedLinks::of(loaded.documents);
    // Read after the links are packed, so the packing counts in neither the faults nor the time of
    // the first table.
    const long faults_before = minor_faults();
    const auto table_started = Clock::now();
    std::size_t problems = graph::resolve_link_table(loaded, packed).problems.size();
    const double first_table = std::chrono::duration<double>(Clock::now() - table_started).count();
    // The clock has already been read here, so the system call for the fault count stays out of
    // the time.
    const long table_faults = minor_faults() - faults_before;
    // Repeats the call in a process that has already built one table, so it is reported apart from
    // the first, whose cost a minimum over several runs could hide.
    const double table = best_seconds(
        [&] { problems = graph::resolve_link_table(loaded, packed).problems.size(); });
    graph::MemoryGraph resolved;
    const double resolve = best_seconds([&] { resolved = graph::resolve_memory_graph(loaded); });

    std::size_t cycles = 0;
    // The comparison adds 1 for a dependency cycle and 0 for another kind of diagnostic.
    for (const auto& diagnostic : resolved.diagnostics) {
        cycles += diagnostic.kind == graph::GraphDiagnosticKind::dependency_cycle;
    }
    // The parsing shares divide by the one-worker load because the parse alone also ran on one
    // thread; the parallel time would mix processor counts. For example, 300 ms of parsing against
    // 1200 ms of loading prints 25 %, and with 300 ms of resolving added, 20 %. The combined rate
    // divides the documents by the sum of the two times, as the steps run one after the other.
    std::cout << loaded.documents.size() << " documents (" << shape.tasks << " tasks), "
              << bytes / 1024 << " KiB, " << resolved.links.size() << " links, "
              << resolved.dependencies.size() << " dependency edges, " << cycles << " cycles, "
              << resolved.diagnostics.size() << " graph diagnostics\n"
              << "workers:                                  "
              << tovra::platform::workers::worker_count() << "\n"
              << "read + SHA-256 alone, one thread:         " << read_and_hash * 1e3 << " ms\n"
              << "markdown parse alone, one thread:         " << parse_alone * 1e3 << " ms\n"
              << "load, one worker:                         " << load_serial * 1e3 << " ms, "
              << per_second(documents, load_serial) << " documents/s\n"
              << "load, all workers:                        " << load_parallel * 1e3 << " ms, "
              << per_second(documents, load_parallel) << " documents/s\n"
              << "resolve_memory_graph:                     " << resolve * 1e3 << " ms, "
              << per_second(resolved.links.size(), resolve) << " links/s\n"
              << "resolve_link_table, first:                " << first_table * 1e3 << " ms, "
              << table_faults << " page faults, " << problems << " problems\n"
              << "resolve_link_table, best of 3:            " << table * 1e3 << " ms\n"
              << "load (all workers) + resolve:             "
              << per_second(documents, load_parallel + resolve) << " documents/s\n"
              << "share of one-worker loading in parsing:   " << 100 * parse_alone / load_serial
              << " %\n"
              << "share of one-worker load + resolve in parsing: "
              << 100 * parse_alone / (load_serial + resolve) << " %\n";
}
