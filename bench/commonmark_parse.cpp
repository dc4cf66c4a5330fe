// The CommonMark event parser against Debian's cmark-gfm on a synthetic memory corpus, and its
// time on pathological inputs of growing size (Google Benchmark fits the growth).
//
//   build/bench/bench_commonmark                       # everything
//   build/bench/bench_commonmark --benchmark_filter=Corpus
//   build/bench/bench_commonmark --benchmark_filter=Pathological

#include <benchmark/benchmark.h>

extern "C" {
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
}

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/commonmark/parser.hpp"
#include "support/available_cores.hpp"

namespace {

using tovra::platform::commonmark::Event;
using tovra::platform::commonmark::Parser;

// --- a synthetic memory corpus -----------------------------------------------------------------

class CorpusWriter {
  public:
    // One engine feeds every random choice, so a fixed seed gives the same text on each run of one
    // build. Another standard library may turn the same engine output into other choices, since
    // the distribution's mapping is left to the implementation.
    explicit CorpusWriter(unsigned seed) : random_(seed) {}

    // Each call continues the random sequence where the last one stopped, so successive documents
    // differ and the text of the tenth depends on the nine before it.
    std::string document() {
        out_.clear();
        out_ += "# " + words(3, 7) + "\n\n";
        out_ += "Status: " + words(2, 4) +
                ". See [the plan](notes/plan.md#goals), [[other-task]]"
                " and #project/memory.\n\n";
        // At least four sections means index 0 always occurs, and that is the one that writes the
        // footnote definition.
        const int sections = number(4, 9);
        for (int i = 0; i < sections; ++i) {
            section(i);
        }
        return out_;
    }

  private:
    // Both ends are included, and low must not exceed high. Every call advances the shared engine,
    // so adding or removing a draw anywhere changes all the text after it.
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string word() {
        static const char* const kWords[] = {
            "index",   "memory", "parser",  "document", "link",     "section", "task",
            "graph",   "query",  "rebuild", "corpus",   "heading",  "review",  "release",
            "measure", "cache",  "stream",  "value",    "boundary", "thread",  "caf\xC3\xA9",
        };
        // The upper bound is inclusive, hence the minus one. The last word ends in a two-byte
        // UTF-8 character, so the corpus is not pure ASCII.
        return kWords[number(0, static_cast<int>(std::size(kWords)) - 1)];
    }

    std::string words(int low, int high) {
        std::string text = word();
        // The first word is already in place, so the loop stops at 1: a draw of 3 runs for i = 3
        // and 2 and gives three words in all.
        for (int i = number(low, high); i > 1; --i) {
            text += " " + word();
        }
        return text;
    }

    std::string sentence() {
        std::string text = words(4, 12);
        // Draws 0 to 6 each add one inline construct and 7 to 9 fall to the default, so about
        // three sentences in ten stay plain.
        switch (number(0, 9)) {
            case 0:
                text += " with *emphasis* and **strong** words";
                break;
            case 1:
                text += " in `inline code`";
                break;
            case 2:
                text += " per [" + word() + "](" + word() + ".md#" + word() + ")";
                break;
            case 3:
                text += " at <https://example.com/" + word() + "> &amp; more";
                break;
            case 4:
                text += " after [[" + word() + "-" + word() + "|" + word() + "]]";
                break;
            case 5:
                text += " #" + word() + " ~~old~~";
                break;
            case 6:
                // No space comes before the reference, so it sits right after the last word. It
                // resolves to the definition that section() writes for index 0.
                text += "[^1]";
                break;
            default:
                break;
        }
        return text + ".";
    }

    void paragraph() {
        const int lines = number(1, 5);
        for (int i = 0; i < lines; ++i) {
            // Inner lines end in one newline, a soft break within the same paragraph; the last
            // adds a blank line, without which the next text could join the paragraph.
            out_ += sentence() + (i + 1 < lines ? "\n" : "\n\n");
        }
    }

    void list() {
        const bool ordered = number(0, 2) == 0;
        const int items = number(2, 7);
        for (int i = 0; i < items; ++i) {
            out_ += ordered ? std::to_string(i + 1) + ". " : "- ";
            // Ordered items skip this draw through the short circuit. About half of the bullets
            // become task items, and half of those are checked.
            if (!ordered && number(0, 1) == 0) {
                out_ += number(0, 1) == 0 ? "[x] " : "[ ] ";
            }
            if (number(0, 4) == 0) {
                out_ += "depends-on: [[" + word() + "]]\n";
            } else {
                out_ += sentence() + "\n";
            }
            if (number(0, 3) == 0) {
                // Two spaces reach the content of a "- " item, so these bullets nest under it. The
                // content of a "1. " item starts at column three, so there they open a separate
                // list instead.
                out_ += "  - " + sentence() + "\n  - " + sentence() + "\n";
            }
        }
        // The blank line keeps a following paragraph from being read as a lazy continuation of the
        // last item.
        out_ += "\n";
    }

    void section(int index) {
        // Sections 0, 3 and 6 get the "Phase" form and the others a trailing {#word} attribute, so
        // a document always holds both kinds of heading.
        out_ += index % 3 == 0 ? "## Phase " + std::to_string(index) + ": " + words(1, 3) + "\n\n"
                               : "## " + words(1, 3) + " {#" + word() + "}\n\n";
        const int blocks = number(2, 5);
        for (int i = 0; i < blocks; ++i) {
            // The weights out of ten are one each for code, table, alert quote and definition, two
            // for lists, and four for paragraphs.
            switch (number(0, 9)) {
                case 0:
                    out_ +=
                        "```sql title=example\nselect value from memory where id = 1;\n"
                        "-- " +
                        words(3, 6) + "\n```\n\n";
                    break;
                case 1:
                    out_ += "| Name | Value |\n|:-----|------:|\n| " + word() + " | 1 |\n| " +
                            word() + " | 2 |\n\n";
                    break;
                case 2:
                    out_ += "> [!NOTE]\n> " + sentence() + "\n> " + sentence() + "\n\n";
                    break;
                case 3:
                    // cmark-gfm has no definition lists and reads these two lines as one
                    // paragraph, so the two parsers do not produce the same events for the corpus.
                    out_ += word() + "\n: " + sentence() + "\n\n";
                    break;
                case 4:
                case 5:
                    list();
                    break;
                default:
                    paragraph();
                    break;
            }
        }
        // Index 0 comes once per document, so the label is defined exactly once however many
        // sentences refer to it.
        if (index == 0) {
            out_ += "[^1]: " + sentence() + "\n\n";
        }
    }

    std::mt19937 random_;
    std::string out_;
};

// The corpus is built on the first call and kept for the life of the process, so both parsers read
// the very same strings.
const std::vector<std::string>& memory_corpus() {
    static const std::vector<std::string> corpus = [] {
        CorpusWriter writer(1234);
        std::vector<std::string> documents;
        for (int i = 0; i < 400; ++i) {
            documents.push_back(writer.document());
        }
        return documents;
    }();
    return corpus;
}

std::int64_t corpus_bytes() {
    std::int64_t bytes = 0;
    for (const auto& document : memory_corpus()) {
        bytes += static_cast<std::int64_t>(document.size());
    }
    return bytes;
}

// Drains the parser by pulling events until next() returns null. The count is returned so that the
// caller has a result that depends on the whole parse.
std::size_t parse_with_tovra(const std::string& document) {
    std::size_t events = 0;
    Parser parser(document);
    while (const Event* event = parser.next()) {
        benchmark::DoNotOptimize(event);
        ++events;
    }
    return events;
}

// Builds the whole tree, walks it and frees it, so the measured time includes allocating and
// releasing the nodes as well as parsing.
std::size_t parse_with_cmark_gfm(const std::string& document) {
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES);
    // Lookup by name finds only registered extensions, which is why main registers them before any
    // benchmark runs.
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, document.data(), document.size());
    cmark_node* root = cmark_parser_finish(parser);
    std::size_t events = 0;
    cmark_iter* iter = cmark_iter_new(root);
    // A container node yields an enter and an exit event and a leaf only one, so this counts
    // events rather than nodes.
    while (cmark_iter_next(iter) != CMARK_EVENT_DONE) {
        benchmark::DoNotOptimize(cmark_iter_get_node(iter));
        ++events;
    }
    // The iterator refers to the tree, so it goes first. Finishing the parser hands the tree to
    // the caller, so it needs its own free; a missed one would leak on every iteration.
    cmark_iter_free(iter);
    cmark_node_free(root);
    cmark_parser_free(parser);
    return events;
}

// The parser is a template argument, so both sides share one loop and the call target is known at
// compile time.
template <std::size_t (*Parse)(const std::string&)>
void BM_Corpus(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t events = 0;
        for (const auto& document : memory_corpus()) {
            events += Parse(document);
        }
        benchmark::DoNotOptimize(events);
    }
    // This sets the bytes_per_second counter that SummaryReporter reads; a run without it is left
    // out of the summary.
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

// Finalize() looks up the medians under this function's name and the peer's, so renaming either
// one drops the comparison line.
void BM_Corpus_tovra(benchmark::State& state) {
    BM_Corpus<parse_with_tovra>(state);
}
void BM_Corpus_cmark_gfm(benchmark::State& state) {
    BM_Corpus<parse_with_cmark_gfm>(state);
}
// Several repetitions, interleaved at random with the peer's (see main), so that load from other
// processes falls on both alike; the ratio uses the medians.
BENCHMARK(BM_Corpus_tovra)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();
// The repetitions produce the "median" aggregate that SummaryReporter picks up. Keep these
// settings equal to those of the other corpus benchmark.
BENCHMARK(BM_Corpus_cmark_gfm)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

// --- pathological inputs -----------------------------------------------------------------------

std::string repeat(std::string_view unit, std::size_t size) {
    std::string text;
    // Only whole units are appended, so the result can pass size by up to one unit less a byte:
    // six-byte units for size 10 give 12 bytes. The unit must not be empty, or the loop would not
    // end.
    text.reserve(size + unit.size());
    while (text.size() < size) {
        text += unit;
    }
    return text;
}

// Every run has a different length, so no run can close another as a code span. The k-th step adds
// k + 1 bytes, so the number of runs grows with the square root of the size: 4096 bytes take 90
// runs and come to 4185.
std::string backtick_runs(std::size_t size) {
    std::string text;
    for (std::size_t length = 1; text.size() < size; ++length) {
        text += std::string(length, '`') + "a";
    }
    return text;
}

const std::map<std::string, std::function<std::string(std::size_t)>>& shapes() {
    static const std::map<std::string, std::function<std::string(std::size_t)>> kShapes = {
        {"nested_block_quotes", [](std::size_t n) { return repeat(">", n) + " a"; }},
        {"nested_lists", [](std::size_t n) { return repeat("- ", n) + "a"; }},
        {"nested_lists_then_blank_lines",
         [](std::size_t n) { return repeat("- ", 400) + "a\n" + repeat("\n", n); }},
        {"open_brackets", [](std::size_t n) { return repeat("[", n); }},
        {"close_brackets", [](std::size_t n) { return repeat("]", n); }},
        {"nested_links", [](std::size_t n) { return repeat("[", n / 2) + repeat("a]", n / 4); }},
        {"images_and_links", [](std::size_t n) { return repeat("![[a](b)", n); }},
        {"unclosed_angle_destinations", [](std::size_t n) { return repeat("[a](<b", n); }},
        {"unclosed_titles", [](std::size_t n) { return repeat("[a](b \"", n); }},
        {"unclosed_paren_titles", [](std::size_t n) { return repeat("[a](b (", n); }},
        {"emphasis_runs", [](std::size_t n) { return repeat("*a **a ", n); }},
        {"underscore_runs", [](std::size_t n) { return repeat("_a __a ", n); }},
        {"deep_emphasis",
         [](std::size_t n) { return repeat("*", n / 2) + "a" + repeat("*", n / 2); }},
        {"strikethrough_runs", [](std::size_t n) { return repeat("~a ~~a ", n); }},
        {"backtick_runs", backtick_runs},
        {"unclosed_comments", [](std::size_t n) { return repeat("<!--", n); }},
        {"unclosed_instructions", [](std::size_t n) { return repeat("a <?", n); }},
        {"unclosed_cdata", [](std::size_t n) { return repeat("a <![CDATA[", n); }},
        {"unclosed_declarations", [](std::size_t n) { return repeat("a <!A", n); }},
        {"unclosed_tags", [](std::size_t n) { return repeat("<a b='c' ", n); }},
        {"reference_links", [](std::size_t n) { return "[a]: /u\n\n" + repeat("[a] [b][a] ", n); }},
        {"reference_definitions", [](std::size_t n) { return repeat("[a]: /u\n", n) + "[a]"; }},
        {"footnote_references", [](std::size_t n) { return "[^a]: x\n\n" + repeat("[^a]", n); }},
        {"wide_table",
         [](std::size_t n) {
             // Header, delimiter and body rows get the same length so that their column counts
             // match. For n = 4096 each has 512 columns and the text is 3074 bytes, not 4096.
             return repeat("|a", n / 4) + "\n" + repeat("|-", n / 4) + "\n" + repeat("|b", n / 4);
         }},
        {"table_rows", [](std::size_t n) { return "a|b\n-|-\n" + repeat("c|d\n", n); }},
        {"definition_lists", [](std::size_t n) { return repeat("term\n: definition\n\n", n); }},
        {"lazy_quote_lines", [](std::size_t n) { return "> a\n" + repeat("b\n", n); }},
    };
    return kShapes;
}

void BM_Pathological(benchmark::State& state, const std::string& shape) {
    // The text is built outside the timed loop. at() throws for an unknown name, but registration
    // takes its names from the same map.
    const std::string text = shapes().at(shape)(static_cast<std::size_t>(state.range(0)));
    // One parse before the clock starts takes the pages a parse of this size needs from the
    // kernel, so every size is timed with the allocator warm.
    benchmark::DoNotOptimize(parse_with_tovra(text));
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse_with_tovra(text));
    }
    // The fit uses the real length, since many shapes only approximate the requested size.
    state.SetComplexityN(static_cast<std::int64_t>(text.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void register_pathological() {
    for (const auto& [name, make] : shapes()) {
        // The sizes come out as 4096, 32768, 262144 and 1048576 bytes; the last step is only
        // fourfold because the range is capped at its upper end.
        benchmark::RegisterBenchmark(("BM_Pathological/" + name).c_str(), BM_Pathological, name)
            ->RangeMultiplier(8)
            ->Range(1 << 12, 1 << 20)
            ->Unit(benchmark::kMicrosecond)
            ->Complexity(benchmark::oN);
    }
}

// After the runs: our speed over cmark-gfm's, and for each pathological shape the time per
// byte at each size (linear time keeps it flat; cache effects alone stay within a small factor).
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // Runs arrive over several calls, so this only gathers figures and leaves the summary to
    // Finalize().
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            // Complexity rows carry no byte rate and are skipped here. Requiring a positive rate
            // also protects the division below.
            if (rate == run.counters.end() || rate->second.value <= 0) {
                continue;
            }
            if (run.aggregate_name == "median") {
                rates_[run.run_name.function_name] = rate->second.value;
            } else if (run.run_type == Run::RT_Iteration &&
                       run.run_name.function_name.starts_with("BM_Pathological/")) {
                // 16 is the length of "BM_Pathological/", leaving the bare shape name. The rate is
                // inverted into nanoseconds per byte: 100 MB/s becomes 10.
                growth_[run.run_name.function_name.substr(16)].emplace_back(
                    std::stoll(run.run_name.args), 1e9 / rate->second.value);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (!growth_.empty()) {
            std::printf("pathological inputs, nanoseconds per byte by input size:\n");
        }
        for (auto& [shape, points] : growth_) {
            // Interleaved runs need not arrive by size. Sorting puts the smallest first and the
            // largest last, which the ratio below relies on.
            std::sort(points.begin(), points.end());
            std::printf("  %-30s", shape.c_str());
            for (const auto& [size, nanoseconds] : points) {
                std::printf(" %7lldK:%7.1f", static_cast<long long>(size / 1024), nanoseconds);
            }
            // Largest size against smallest: 2.0 ns per byte at 4K and 3.0 at 1024K print x1.5. A
            // shape enters the map only together with a point, so the list is not empty.
            std::printf("   x%.1f\n", points.back().second / points.front().second);
        }
        const auto ours = rates_.find("BM_Corpus_tovra");
        const auto peer = rates_.find("BM_Corpus_cmark_gfm");
        // A command-line filter may leave out either corpus benchmark, and then there is no ratio
        // to print.
        if (ours != rates_.end() && peer != rates_.end() && peer->second > 0) {
            std::printf(
                "memory corpus: %zu documents, %.1f MB; median tovra %.1f MB/s, "
                "cmark-gfm %.1f MB/s: %.2fx faster\n",
                memory_corpus().size(), static_cast<double>(corpus_bytes()) / 1e6,
                ours->second / 1e6, peer->second / 1e6, ours->second / peer->second);
        }
    }

  private:
    // Median bytes per second, keyed by benchmark function name.
    std::map<std::string, double> rates_;
    // For each shape, pairs of the requested size in bytes and the nanoseconds per byte measured
    // there.
    std::map<std::string, std::vector<std::pair<std::int64_t, double>>> growth_;
};

}  // namespace

int main(int argc, char** argv) {
    // Memory freed by one iteration stays with the allocator for the next, at every input size.
    // By default glibc maps large blocks afresh and returns them to the kernel on free, and
    // trims the heap when much of it is free: a parse of 1 MiB then paid for every page it
    // touched on each iteration (40 to 60 microseconds a page fault on the loaded test machine,
    // more than the parse itself) while one of 256 KiB reused its pages, or did not, depending
    // on which benchmarks ran before.
    mallopt(M_MMAP_MAX, 0);
    // mallopt takes an int, so INT_MAX is the highest threshold it can be given.
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    cmark_gfm_core_extensions_ensure_registered();
    // These benchmarks are registered at run time, so this has to come before the run starts.
    register_pathological();
    std::vector<char*> arguments(argv, argv + argc);
    // The argument list holds a pointer into this string, so it must outlive the list's use.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program name and ahead of the user's arguments, so the same flag
    // given on the command line is parsed later and wins.
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::AddCustomContext("cores available", tovra::bench::available_cores_text());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
