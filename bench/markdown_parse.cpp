// Markdown parsing of memory documents: documents per second through parse, and through the bare
// CommonMark event parser on the same corpus (the ratio is the cost of the extraction passes).
// The dialect scan on adversarial long lines shows linear growth.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "document_generator.hpp"
#include "memory/markdown/parse.hpp"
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
void parse_long_line(benchmark::State& state, const std::string& unit) {
    std::string line;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        line += unit;
    }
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
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("cores available", tovra::bench::available_cores_text());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
