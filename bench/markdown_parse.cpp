// Markdown parsing of memory documents: documents per second through parse, and through the bare
// CommonMark event parser on the same corpus (the ratio is the cost of the extraction passes).
// The dialect scan on adversarial long lines shows linear growth.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <climits>
#include <string>
#include <vector>

#include "document_generator.hpp"
#include "memory/markdown/parse.hpp"
#include "platform/commonmark/keep_workspaces.hpp"
#include "platform/commonmark/parser.hpp"
#include "support/available_cores.hpp"

namespace {

using tovra::memory::markdown::testing::generate_document;
using tovra::memory::markdown::testing::Random;

const std::vector<std::string>& corpus() {
    static const std::vector<std::string> documents = [] {
        Random random(1);
        std::vector<std::string> result;
        for (int i = 0; i < 2000; ++i) {
            result.push_back(generate_document(random));
        }
        return result;
    }();
    return documents;
}

std::size_t corpus_bytes() {
    std::size_t bytes = 0;
    for (const std::string& document : corpus()) {
        bytes += document.size();
    }
    return bytes;
}

void report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus().size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus_bytes()));
}

void BM_ParseMemoryDocuments(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& document : corpus()) {
            benchmark::DoNotOptimize(tovra::memory::markdown::parse(document));
        }
    }
    report(state);
}
BENCHMARK(BM_ParseMemoryDocuments)->Unit(benchmark::kMillisecond);

void BM_CommonMarkEventsOnly(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& document : corpus()) {
            tovra::platform::commonmark::Parser parser(document);
            std::size_t events = 0;
            while (parser.next() != nullptr) {
                ++events;
            }
            benchmark::DoNotOptimize(events);
        }
    }
    report(state);
}
BENCHMARK(BM_CommonMarkEventsOnly)->Unit(benchmark::kMillisecond);

// One line of `repeats` copies of `unit`: time per byte stays flat when the scan is linear.
// The parses share the parser's workspace, as the notes of one index build do.
void parse_long_line(benchmark::State& state, const std::string& unit) {
    std::string line;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        line += unit;
    }
    const tovra::platform::commonmark::KeepWorkspaces keep_workspaces;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tovra::memory::markdown::parse(line));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

void BM_NestedAddressesLine(benchmark::State& state) {
    parse_long_line(state, "http://a=");
}
BENCHMARK(BM_NestedAddressesLine)->RangeMultiplier(4)->Range(1 << 10, 1 << 16);

void BM_UnclosedEmbedOpenersLine(benchmark::State& state) {
    parse_long_line(state, "![[");
}
BENCHMARK(BM_UnclosedEmbedOpenersLine)->RangeMultiplier(4)->Range(1 << 10, 1 << 16);

}  // namespace

int main(int argc, char** argv) {
    // Memory freed by one iteration stays with the allocator for the next, at every input size, as
    // in bench_commonmark: by default glibc gives back the top of the heap once 128 KiB of it is
    // free, so that a parse whose records take more than that (a line of nested addresses of
    // 36 KB copies each address three times) took its pages from the kernel again at every
    // iteration while a smaller one did not, and the time per byte jumped from one size to the
    // next with no more work per byte.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("cores available", tovra::bench::available_cores_text());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
