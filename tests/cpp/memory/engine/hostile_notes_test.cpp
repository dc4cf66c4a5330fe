// Notes made to be slow (hostile_notes.cpp) are indexed in work that grows with their length:
// each shape at two sizes, the work that indexing it takes counted without any clock (parser
// events, records and the bytes of their texts, link outcomes and problems, diagnostics, the
// links read to place them) and held to the length of the note. A path whose work grows with the
// square of the length gives four times as much per byte at four times the size.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "memory/corpus/load_discovered_memory_corpus.hpp"
#include "memory/engine/diagnostics/memory_diagnostics.hpp"
#include "memory/engine/hostile_notes.hpp"
#include "memory/graph/packed_links.hpp"
#include "memory/graph/resolve_memory_graph.hpp"
#include "memory/source/collect_memory_sources.hpp"
#include "platform/commonmark/parser.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine {
namespace {

using memory::testing::hostile_shapes;
using memory::testing::HostileShape;

// What indexing one note takes, counted.
struct Work {
    std::size_t events = 0;      // parser events of the note
    std::size_t records = 0;     // headings, sections, list items, code blocks, links, tags
    std::size_t text_bytes = 0;  // the bytes of the records' texts
    std::size_t graph = 0;       // link outcomes and problems
    std::size_t diagnostics = 0;
    std::size_t lines_read = 0;  // links read to place the link problems
};

// Each count, with a bound per byte of the note that no linear path of these shapes comes near
// (a list item's text holds those of the items nested in it, up to the parser's nesting limit).
struct Count {
    const char* name;
    std::size_t Work::*count;
    double per_byte;
};

constexpr std::array<Count, 6> kCounts = {{
    {"events", &Work::events, 8},
    {"records", &Work::records, 1},
    {"text bytes", &Work::text_bytes, 128},
    {"graph", &Work::graph, 1},
    {"diagnostics", &Work::diagnostics, 1},
    {"lines read", &Work::lines_read, 1},
}};

std::size_t events_of(std::string_view text) {
    std::size_t events = 0;
    platform::commonmark::Parser parser(text);
    while (parser.next() != nullptr) {
        ++events;
    }
    return events;
}

template <class Text>
std::size_t size_of(const Text& text) {
    if constexpr (requires { text.has_value(); }) {
        return text ? text->size() : 0;
    } else {
        return text.size();
    }
}

// The bytes of every text the parsed note holds beside its raw text.
std::size_t text_bytes(const markdown::ParsedMarkdown& parsed) {
    std::size_t bytes = parsed.plain_text.size() + parsed.preamble_markdown.size() +
                        parsed.preamble_plain_text.size() + size_of(parsed.title);
    for (const auto& heading : parsed.headings) {
        bytes += heading.text.size() + heading.slug.size() + heading.raw_markdown.size() +
                 size_of(heading.phase_key) + size_of(heading.phase_title);
    }
    for (const auto& section : parsed.sections) {
        bytes += section.raw_markdown.size() + section.plain_text.size();
    }
    for (const auto& item : parsed.list_items) {
        bytes += item.raw_markdown.size() + item.plain_text.size() + size_of(item.leading_key);
    }
    for (const auto& block : parsed.code_blocks) {
        bytes += block.code.size() + block.raw_markdown.size() + size_of(block.info_string);
    }
    for (const auto& link : parsed.links) {
        bytes += link.target.size() + link.raw_source.size() + size_of(link.alias) +
                 size_of(link.display_text) + size_of(link.heading_fragment);
    }
    for (const auto& tag : parsed.tags) {
        bytes += tag.name.size() + tag.raw_source.size();
    }
    return bytes;
}

// Discovers, loads and resolves a repository holding the note alone, as an index build does,
// and counts the work.
Work index_note(const std::string& note) {
    const testing_support::TemporaryTree tree("hostile");
    tree.file(memory::testing::kHostileNotePath, note);
    corpus::MemoryCorpus corpus =
        corpus::load_discovered_memory_corpus(source::collect_memory_sources(tree.path()));
    Work work;
    work.events = events_of(note);
    EXPECT_EQ(corpus.documents.size(), 1u);
    if (corpus.documents.empty() || !corpus.documents.front().parsed) {
        ADD_FAILURE() << "the note was not parsed: " << note.substr(0, 60);
        return work;
    }
    const markdown::ParsedMarkdown& parsed = *corpus.documents.front().parsed;
    work.records = parsed.headings.size() + parsed.sections.size() + parsed.list_items.size() +
                   parsed.code_blocks.size() + parsed.links.size() + parsed.tags.size();
    work.text_bytes = text_bytes(parsed);
    const graph::PackedLinks links = graph::PackedLinks::of(corpus.documents);
    const graph::LinkTable table = graph::resolve_link_table(corpus, links);
    work.graph = table.outcomes.size() + table.problems.size();
    work.diagnostics = diagnostics::collect_diagnostics(corpus, links, table.problems).size();
    work.lines_read = links.lines_read();
    return work;
}

// Each count of the larger note, four times the length of the smaller one, stays within 1.5
// times four times that of the smaller (linear work with room for what does not grow), and
// within its bound per byte.
TEST(HostileNotes, IndexingWorkGrowsWithTheLength) {
    constexpr std::size_t kSmall = 2 * 1024;
    constexpr std::size_t kLarge = 4 * kSmall;
    constexpr std::size_t kSlack = 64;
    for (const HostileShape& shape : hostile_shapes()) {
        const std::string small_note = shape.make(kSmall);
        const std::string large_note = shape.make(kLarge);
        const Work small = index_note(small_note);
        const Work large = index_note(large_note);
        const double growth = static_cast<double>(large_note.size()) / small_note.size();
        for (const auto& [name, count, per_byte] : kCounts) {
            EXPECT_LE(large.*count, 1.5 * growth * (small.*count) + kSlack)
                << shape.name << ": " << name << " " << small.*count << " at " << small_note.size()
                << " bytes, " << large.*count << " at " << large_note.size() << " bytes";
            EXPECT_LE(large.*count, per_byte * large_note.size())
                << shape.name << ": " << name << " " << large.*count << " at " << large_note.size()
                << " bytes";
        }
    }
}

}  // namespace
}  // namespace tovra::memory::engine
