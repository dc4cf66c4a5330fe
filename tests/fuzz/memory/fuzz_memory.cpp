// libFuzzer target: one memory document as the memory index reduces it. The text is parsed into
// its headings, sections, list items, code blocks, links and tags (any bytes: the parser accepts
// every text), each record checked against the text; a text that is UTF-8 is then loaded as a
// task document, as corpus loading does, and its links resolved beside two fixed documents (a
// note and a skill) that it may link to. Any crash, sanitizer report, hang or record that does
// not fit its text is a finding; so is a difference between the links and their resolution read
// from the parsed documents and read from their packed form, as the index build reads them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "memory/corpus/detail/loading.hpp"
#include "memory/graph/packed_links.hpp"
#include "memory/graph/resolve_memory_graph.hpp"
#include "memory/markdown/heading_path.hpp"
#include "memory/markdown/parse.hpp"
#include "platform/digest/sha256.hpp"
#include "platform/text/utf8.hpp"

namespace {

namespace markdown = tovra::memory::markdown;
namespace corpus = tovra::memory::corpus;
namespace source = tovra::memory::source;
using markdown::SourceRange;

// Every check below ends here when it does not hold: the reason goes to stderr and abort() stops
// the process, which libFuzzer records as a crash together with the input. Because it never
// returns, code after a failed check may rely on the condition that was tested.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "memory fuzz: %s\n", why.c_str());
    std::abort();
}

// The caller computes the condition before this runs, so a test that needs an earlier one to hold
// must follow it in a separate call or behind &&. The message stays a plain literal and becomes a
// string only on failure.
void require(bool condition, const char* what) {
    if (!condition) {
        fail(what);
    }
}

// The text's line starts, lines ending at line feeds.
std::vector<std::size_t> line_starts(std::string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            starts.push_back(i + 1);
        }
    }
    return starts;
}

// The text that records are checked against. It holds a view, so the bytes must outlive it, and
// starts must come from line_starts over those same bytes for the line limits to be right.
struct Text {
    std::string_view bytes;
    std::vector<std::size_t> starts;

    std::uint64_t line_count() const { return starts.size(); }

    // Byte ranges are half open and may be empty, and may end at the text's size. Lines count from
    // 1, and the end line may be one past the last line. Call this before anything cuts the range
    // out of the text: substr throws when the start is past the end, and the length would wrap if
    // the end came before the start.
    void check(const SourceRange& range, const char* what) const {
        if (range.start_byte > range.end_byte || range.end_byte > bytes.size() ||
            range.start_line < 1 || range.start_line > range.end_line ||
            range.end_line > line_count() + 1) {
            fail(std::string(what) + ": range outside the text");
        }
    }

    // Empty, or exactly the bytes of the range.
    void check_raw(const std::string& raw, const SourceRange& range, const char* what) const {
        if (!raw.empty() &&
            bytes.substr(range.start_byte, range.end_byte - range.start_byte) != raw) {
            fail(std::string(what) + ": raw text is not the text of its range");
        }
    }

    // Stricter than the line test for ranges: a record's own source line must be an existing line,
    // with no allowance for one past the last.
    void check_line(std::uint64_t line, const char* what) const {
        if (line < 1 || line > line_count()) {
            fail(std::string(what) + ": line outside the text");
        }
    }
};

// Checks one parsed document against the bytes it came from, kind by kind. Within each kind the
// range is checked first, since the raw text comparison and the containment tests after it build
// on valid offsets.
void check_parsed(const markdown::ParsedMarkdown& parsed, std::string_view bytes) {
    const Text text{bytes, line_starts(bytes)};
    require(parsed.raw_markdown == bytes, "the document's raw text is not its text");
    // Starting from 0 with a strict comparison means that ordinals must be at least 1 and may not
    // repeat, though gaps are accepted.
    std::uint64_t previous = 0;
    for (const markdown::MarkdownHeading& heading : parsed.headings) {
        text.check(heading.range, "heading");
        text.check_raw(heading.raw_markdown, heading.range, "heading");
        require(heading.level >= 1 && heading.level <= 6, "heading level");
        require(heading.ordinal > previous, "heading ordinals do not ascend");
        // The parent test stands first so that heading_path is asked only about a heading whose
        // parent ordinal is lower than its own.
        require(heading.parent_ordinal < heading.ordinal &&
                    markdown::heading_path(parsed.headings, heading).back() == heading.text,
                "a heading path that does not end with its heading");
        previous = heading.ordinal;
    }
    std::uint64_t section_end = 0;
    for (const markdown::MarkdownSection& section : parsed.sections) {
        text.check(section.range, "section");
        // Sections may touch or leave gaps but not share bytes: after a section over bytes 0 to
        // 10, one starting at 10 passes and one starting at 9 fails.
        require(section.range.start_byte >= section_end, "sections overlap or out of order");
        section_end = section.range.end_byte;
        text.check_raw(section.raw_markdown, section.range, "section");
        // The section must name the ordinal of a heading in this same document; where that heading
        // lies is not compared with the section's range.
        bool opened = false;
        for (const markdown::MarkdownHeading& heading : parsed.headings) {
            opened = opened || heading.ordinal == section.heading_ordinal;
        }
        require(opened, "a section without its heading");
    }
    // List items number separately from headings, so the ascent starts again from 0.
    previous = 0;
    for (const markdown::MarkdownListItem& item : parsed.list_items) {
        text.check(item.range, "list item");
        text.check_line(item.source_line, "list item");
        require(item.ordinal > previous, "list item ordinals do not ascend");
        require(!item.parent_ordinal || *item.parent_ordinal < item.ordinal,
                "a list item opened before its parent");
        if (item.parent_ordinal) {
            // A parent has to be found among the document's items, enclose the whole range of the
            // child and have a strictly smaller nesting depth. Equal ranges count as enclosed.
            bool held = false;
            for (const markdown::MarkdownListItem& parent : parsed.list_items) {
                held = held || (parent.ordinal == *item.parent_ordinal &&
                                parent.range.start_byte <= item.range.start_byte &&
                                item.range.end_byte <= parent.range.end_byte &&
                                parent.nesting_depth < item.nesting_depth);
            }
            require(held, "a list item outside its parent");
        }
        // Only a prefix is required here, unlike the other records: an item's raw text may stop
        // before the end of its range, and an empty one passes.
        const std::string_view whole =
            bytes.substr(item.range.start_byte, item.range.end_byte - item.range.start_byte);
        require(whole.starts_with(item.raw_markdown), "a list item's raw text is not its text");
        previous = item.ordinal;
    }
    for (const markdown::MarkdownCodeBlock& block : parsed.code_blocks) {
        text.check(block.range, "code block");
        text.check_raw(block.raw_markdown, block.range, "code block");
        text.check_line(block.source_line, "code block");
        // A block without an info string must leave the optional unset; a set but empty value is
        // refused.
        require(!block.info_string || !block.info_string->empty(), "an empty info string");
    }
    // Points into parsed.links, which is not changed during the loop, so the pointer stays valid
    // from one link to the next.
    const markdown::MarkdownLink* before = nullptr;
    for (const markdown::MarkdownLink& link : parsed.links) {
        text.check(link.range, "link");
        text.check_raw(link.raw_source, link.range, "link");
        text.check_line(link.source_line, "link");
        if (before != nullptr) {
            const auto& a = before->range;
            const auto& b = link.range;
            // Links ascend by start byte, then by end byte. Links that share a start are accepted
            // with the shorter first, such as 4 to 9 before 4 to 12, while two equal ranges fail
            // as a repeat.
            require(a.start_byte < b.start_byte ||
                        (a.start_byte == b.start_byte && a.end_byte < b.end_byte),
                    "links not in order, or repeated");
        }
        if (link.list_item_ordinal) {
            bool held = false;
            for (const markdown::MarkdownListItem& item : parsed.list_items) {
                held = held || (item.ordinal == *link.list_item_ordinal &&
                                item.range.start_byte <= link.range.start_byte &&
                                link.range.end_byte <= item.range.end_byte);
            }
            require(held, "a link outside the list item that holds it");
        }
        before = &link;
    }
    // Looser than the order of links: only starts are compared, and equal starts pass.
    std::uint64_t tag_start = 0;
    for (const markdown::MarkdownTag& tag : parsed.tags) {
        text.check(tag.range, "tag");
        text.check_raw(tag.raw_source, tag.range, "tag");
        text.check_line(tag.source_line, "tag");
        // Since the name is not empty, the raw text cannot be either, so check_raw above did
        // compare it with the bytes. A tag named "release" must therefore cover exactly the 8
        // bytes "#release".
        require(!tag.name.empty() && tag.raw_source == "#" + tag.name, "a tag's text");
        require(tag.range.start_byte >= tag_start, "tags not in order");
        tag_start = tag.range.start_byte;
    }
}

// Builds by hand the record of a document, so nothing is read from disk. The digest and size are
// taken from the given bytes, which must be the same ones handed to loaded() for the record to
// describe its text.
source::DiscoveredDocument discovered(std::string identity, std::string path, std::string basename,
                                      source::ArtifactKind kind, const std::string& bytes) {
    source::DiscoveredDocument document;
    document.identity = std::move(identity);
    // Must come before the next line, which moves path away.
    document.filesystem_path = "/memory/" + path;
    document.repository_relative_path = std::move(path);
    document.basename = std::move(basename);
    document.content_sha256 = tovra::platform::digest::sha256_hex(bytes);
    document.byte_size = bytes.size();
    document.artifact_kind = kind;
    // The fields set depend on the kind: a task gets a timestamp, lifecycle and category, a skill
    // a slug, and any other kind a timestamp only. The timestamps repeat those in the identities
    // and file names used below.
    if (kind == source::ArtifactKind::task) {
        document.creation_timestamp = "20240101T000000_000001Z";
        document.lifecycle = source::TaskLifecycle::in_progress;
        document.task_category = source::TaskCategory::feature;
    } else if (kind == source::ArtifactKind::skill) {
        document.slug = "deploy";
    } else {
        document.creation_timestamp = "20240101T000000_000002Z";
    }
    return document;
}

// Keeps only the document from the loader's result. Both parameters are taken by value, so the
// shared constants and the fuzzed text are copied, not consumed.
corpus::CorpusDocument loaded(source::DiscoveredDocument document, std::string bytes) {
    corpus::detail::LoadedDocument result =
        corpus::detail::load_document(std::move(document), std::move(bytes));
    return std::move(result.document);
}

// Its first link names the fuzzed task by file name without ".md", the second the skill by its
// slug, so links also run from a fixed document to the fuzzed one. The second sits in a list item
// after "depends-on:".
const std::string kNote =
    "# Release notes\n\nSee [[20240101T000000_000001Z__FEAT-fuzzed]] and #release.\n\n"
    "## Rollout\n\n- [x] depends-on: [[deploy]]\n- step two\n\n## Phase 2: Rollback\n\ntext\n";
const std::string kSkill = "# Deploy\n\nRuns the deploy.\n\n## Usage\n\n1. build\n2. ship\n";

// The packed links give back each parsed link, and resolving them gives the same outcomes.
void check_packed(const corpus::MemoryCorpus& memory,
                  const tovra::memory::graph::MemoryGraph& graph) {
    namespace graph_ns = tovra::memory::graph;
    // Everything below reads this one packed form, first compared with the parsed documents field
    // by field and then resolved.
    const graph_ns::PackedLinks packed = graph_ns::PackedLinks::of(memory.documents);
    require(packed.documents() == memory.documents.size(), "packed documents");
    for (std::size_t d = 0; d < memory.documents.size(); ++d) {
        const auto& parsed = memory.documents[d].parsed;
        require(packed.parsed(d) == parsed.has_value(), "packed parsed content");
        if (!parsed) {
            continue;
        }
        // The cursor moves one link per call, so the packed links must come in the parsed order.
        // One extra call after the loop must find nothing, which makes the counts equal as well.
        auto cursor = packed.links_of(d);
        graph_ns::LinkView view;
        for (const markdown::MarkdownLink& link : parsed->links) {
            require(cursor.next(view), "a packed link missing");
            require(view.target == link.target && view.raw_source == link.raw_source &&
                        view.alias == link.alias && view.display_text == link.display_text &&
                        view.heading_fragment == link.heading_fragment &&
                        view.ordinal == link.ordinal && view.source_line == link.source_line &&
                        view.range == link.range && view.syntax_kind == link.syntax_kind &&
                        view.relationship_kind == link.relationship_kind &&
                        view.list_item_ordinal == link.list_item_ordinal,
                    "a packed link differs from its parsed link");
        }
        require(!cursor.next(view), "a packed link too many");
        const auto headings = packed.headings_of(d);
        require(headings.size() == parsed->headings.size(), "packed headings");
        for (std::size_t h = 0; h < headings.size(); ++h) {
            require(headings[h].text == parsed->headings[h].text &&
                        headings[h].slug == parsed->headings[h].slug,
                    "a packed heading differs from its parsed heading");
        }
    }
    const graph_ns::LinkTable table = graph_ns::resolve_link_table(memory, packed);
    // Outcomes and graph links are paired by index below, so the sizes must agree before
    // graph.links is indexed.
    require(table.outcomes.size() == graph.links.size(), "link outcomes");
    for (std::size_t i = 0; i < table.outcomes.size(); ++i) {
        const graph_ns::LinkOutcome& outcome = table.outcomes[i];
        const graph_ns::ResolvedLink& link = graph.links[i];
        // An outcome without a document matches only a link without a resolved identity; otherwise
        // the identities must be equal.
        const bool same_document =
            outcome.document == nullptr
                ? !link.resolved_identity
                : link.resolved_identity == outcome.document->document.identity;
        require(outcome.status == link.status && same_document &&
                    outcome.section == link.resolved_section_ordinal,
                "a link resolves otherwise from its packed form");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Runs on the raw bytes before the UTF-8 test, so malformed text still exercises the parser,
    // while loading and resolving see valid UTF-8 only.
    check_parsed(markdown::parse(text), text);
    if (!tovra::platform::text::is_valid_utf8(text)) {
        return 0;
    }
    corpus::MemoryCorpus memory;
    // Sorted by repository-relative path, as corpus loading sorts them.
    memory.documents.push_back(loaded(
        discovered("note:20240101T000000_000002Z",
                   ".ai/knowledge/repo/notes/20240101T000000_000002Z__NOTE-release.md",
                   "20240101T000000_000002Z__NOTE-release.md", source::ArtifactKind::note, kNote),
        kNote));
    memory.documents.push_back(
        loaded(discovered("skill:deploy", ".ai/knowledge/repo/skills/deploy/SKILL.md", "SKILL.md",
                          source::ArtifactKind::skill, kSkill),
               kSkill));
    memory.documents.push_back(loaded(
        discovered("task:20240101T000000_000001Z",
                   ".ai/tasks/in-progress/20240101T000000_000001Z__FEAT-fuzzed.md",
                   "20240101T000000_000001Z__FEAT-fuzzed.md", source::ArtifactKind::task, text),
        text));
    // Taken after the last push_back, because a later one could reallocate the vector and leave
    // this reference dangling.
    const corpus::CorpusDocument& task = memory.documents.back();
    // Counts the links of all three documents, the fixed ones included, as the graph must hold one
    // entry for each, whether or not it resolved.
    std::size_t authored = 0;
    for (const corpus::CorpusDocument& document : memory.documents) {
        authored += document.parsed ? document.parsed->links.size() : 0;
    }
    if (task.parsed) {
        // The same checks on the content the loader produced, which must still carry the input
        // unchanged as its raw text.
        check_parsed(*task.parsed, text);
    }
    const auto graph = tovra::memory::graph::resolve_memory_graph(memory);
    require(graph.links.size() == authored, "a link without an outcome, or an outcome too many");
    for (const auto& diagnostic : graph.diagnostics) {
        require(!diagnostic.message.empty(), "a graph diagnostic without a message");
    }
    check_packed(memory, graph);
    return 0;
}
