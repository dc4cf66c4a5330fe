// Times the fact families over a corpus of Python sources: reads the sources from standard input
// (each a decimal byte count on a line, then that many bytes of UTF-8), then, on one thread and
// best of a few rounds:
//   - parse: every source made a program (strict parse and line index);
//   - parse_and_facts: the same, then every family of the fact-family table extracted through the
//     program, as the rule engine asks for them;
//   - walk: what the families share per program: the breadth-first walk of every module, the
//     table of the definitions around its nodes and the line locator;
//   - each slot of the table extracted from the parsed programs, the shared part already made.
// Prints one JSON line, with the family codes each slot serves (a slot that one extraction fills
// for two families serves both). bench/facts/fact_families.py runs it beside CPython's ast.parse.
//
// With `--only NAME` it times nothing and does one piece of work once, for an instruction count
// under valgrind's callgrind: `none` (the programs made, nothing more), `parse` (every source
// parsed once more), `walk` (the shared part of every program), or a slot of the table (extracted
// from every program, the shared part made first). fact_families.py --instructions runs them.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "facts/program/fact_table.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/syntax/breadth.hpp"
#include "support/source_corpus.hpp"

namespace {

using tovra::bench::best_seconds;
using tovra::bench::read_sources;

namespace program = tovra::facts::program;
namespace families = tovra::facts::families;
using program::ProgramData;
using program::ProgramHandle;

// Keeps a value from being optimised away.
template <class Value>
void keep(const Value& value) {
    asm volatile("" : : "g"(&value) : "memory");
}

// One slot of the table: its name and its extraction from a program.
struct Slot {
    const char* name;
    void (*extract)(const ProgramData& data);
};

const Slot kSlots[] = {
#define TOVRA_BENCH_SLOT(slot, value, extractor) \
    {#slot, [](const ProgramData& data) { keep(extractor(data)); }},
    TOVRA_FACT_SLOTS(TOVRA_BENCH_SLOT)
#undef TOVRA_BENCH_SLOT
};

constexpr program::FactFamily kFamilies[] = {
#define TOVRA_BENCH_FAMILY(family, slot, part) program::FactFamily::family,
    TOVRA_FACT_FAMILIES(TOVRA_BENCH_FAMILY)
#undef TOVRA_BENCH_FAMILY
};

// Each family code with the slot that holds its rows.
struct FamilySlot {
    const char* family;
    const char* slot;
};
constexpr FamilySlot kFamilySlots[] = {
#define TOVRA_BENCH_FAMILY_SLOT(family, slot, part) {#family, #slot},
    TOVRA_FACT_FAMILIES(TOVRA_BENCH_FAMILY_SLOT)
#undef TOVRA_BENCH_FAMILY_SLOT
};

// The families of a slot as a JSON list.
std::string families_of(const char* slot) {
    std::string list;
    for (const FamilySlot& entry : kFamilySlots) {
        if (std::string_view(entry.slot) == slot) {
            list += (list.empty() ? "[\"" : ", \"") + std::string(entry.family) + "\"";
        }
    }
    return list.empty() ? "[]" : list + "]";
}

// What the families share per program, made on first demand by whichever asks first.
void share(const ProgramData& data) {
    data.module_nodes();
    data.enclosing_definitions();
    data.line_locator();
}

std::vector<ProgramHandle> parse_all(const std::vector<std::string>& sources) {
    std::vector<ProgramHandle> programs;
    for (const std::string& source : sources) {
        auto parsed = ProgramHandle::parse(source, 3, 13);
        if (parsed) {
            programs.push_back(std::move(parsed).value());
        }
    }
    return programs;
}

}  // namespace

// One piece of work, once, for counting its instructions; false for an unknown name.
bool run_only(const std::string& name, const std::vector<std::string>& sources) {
    const std::vector<ProgramHandle> programs = parse_all(sources);
    if (name == "none") {
        return true;
    }
    if (name == "parse") {
        keep(parse_all(sources));
        return true;
    }
    for (const ProgramHandle& handle : programs) {
        share(handle.data());
    }
    if (name == "walk") {
        return true;
    }
    for (const Slot& slot : kSlots) {
        if (name == slot.name) {
            for (const ProgramHandle& handle : programs) {
                slot.extract(handle.data());
            }
            return true;
        }
    }
    return false;
}

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::vector<std::string> sources = read_sources();
    if (argc > 3 && std::string(argv[2]) == "--only") {
        return run_only(argv[3], sources) ? 0 : 2;
    }
    std::size_t bytes = 0;
    for (const std::string& source : sources) {
        bytes += source.size();
    }
    const double parse = best_seconds(rounds, [&] {
        for (const std::string& source : sources) {
            keep(ProgramHandle::parse(source, 3, 13));
        }
    });
    const double parse_and_facts = best_seconds(rounds, [&] {
        for (const std::string& source : sources) {
            if (auto parsed = ProgramHandle::parse(source, 3, 13)) {
                for (const program::FactFamily family : kFamilies) {
                    parsed.value().extract_rows(family);
                }
            }
        }
    });
    const std::vector<ProgramHandle> programs = parse_all(sources);
    const double walk = best_seconds(rounds, [&] {
        for (const ProgramHandle& handle : programs) {
            const auto nodes = tovra::facts::syntax::breadth_first_with_parents(handle.module());
            keep(tovra::facts::common::EnclosingDefinitions(nodes, handle.lines(),
                                                            handle.source()));
            keep(tovra::facts::positions::LineLocator(handle.lines()));
        }
    });
    for (const ProgramHandle& handle : programs) {
        share(handle.data());
    }
    std::string slots;
    std::string served;
    for (const Slot& slot : kSlots) {
        served += (served.empty() ? "\"" : ", \"") + std::string(slot.name) +
                  "\": " + families_of(slot.name);
        const double spent = best_seconds(rounds, [&] {
            for (const ProgramHandle& handle : programs) {
                slot.extract(handle.data());
            }
        });
        slots += (slots.empty() ? "\"" : ", \"") + std::string(slot.name) +
                 "\": " + std::to_string(spent);
    }
    std::printf(
        "{\"files\": %zu, \"parsed\": %zu, \"bytes\": %zu, \"parse\": %.6f, "
        "\"parse_and_facts\": %.6f, \"walk\": %.6f, \"families\": {%s}, \"serves\": {%s}}\n",
        sources.size(), programs.size(), bytes, parse, parse_and_facts, walk, slots.c_str(),
        served.c_str());
    return 0;
}
