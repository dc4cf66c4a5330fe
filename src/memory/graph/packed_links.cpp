/*
 * Packs the links and headings of each document into one run of bytes and reads them back as
 * views. A run is built in temporary strings, then copied into a block, and its start is recorded
 * by document position, with null for a document without parsed content. Readers decode from that
 * start, strictly in the order of writing, since fields carry no tags or offsets. Any change to
 * what the put functions write must therefore be matched in both Cursor methods and in
 * headings_of.
 */
#include "memory/graph/packed_links.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "memory/markdown/section_locator.hpp"

namespace tovra::memory::graph {
namespace {

using markdown::MarkdownLink;

// Blocks hold this much unless one document needs more.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// The optional parts a link or heading has.
enum Part : unsigned char {
    // Bits of one byte that leads each link and heading, telling the reader which optional fields
    // follow. A link with a section and a heading fragment, and no other part, has 2 + 16 = 18.
    kListItem = 1,
    kSection = 2,
    kAlias = 4,
    kDisplayText = 8,
    kHeadingFragment = 16,
};

// Writes the low 7 bits first and sets the high bit on each byte but the last. 300 becomes 0xAC
// 0x02: 300 & 0x7f is 0x2C, marked with 0x80, and 300 >> 7 is 2. Zero still takes one byte, and a
// 64-bit value takes at most ten.
void put_number(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void put_text(std::string& out, std::string_view text) {
    put_number(out, text.size());
    out.append(text);
}

// Reads what `put_number` and `put_text` wrote.
class Reader {
  public:
    // No end is known here, so the pointer must stand at the start of a field that was written by
    // the put functions; reading past a run is not detected.
    explicit Reader(const unsigned char* at) : at_(at) {}

    std::uint64_t number() {
        std::uint64_t value = 0;
        // Undoes put_number: 0xAC 0x02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
        for (unsigned shift = 0;; shift += 7) {
            const unsigned char byte = *at_++;
            value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
    }

    unsigned char byte() { return *at_++; }

    void skip_number() {
        while ((*at_++ & 0x80) != 0) {
        }
    }

    // The right side of += is evaluated first, so number() has already moved at_ past the size
    // when the text's length is added.
    void skip_text() { at_ += number(); }

    std::string_view text() {
        const std::size_t size = number();
        const std::string_view text(reinterpret_cast<const char*>(at_), size);
        at_ += size;
        return text;
    }

    const unsigned char* at() const { return at_; }

  private:
    const unsigned char* at_;
};

void put_link(std::string& out, const MarkdownLink& link, std::optional<std::uint64_t> section) {
    const unsigned parts = (link.list_item_ordinal ? kListItem : 0) | (section ? kSection : 0) |
                           (link.alias ? kAlias : 0) | (link.display_text ? kDisplayText : 0) |
                           (link.heading_fragment ? kHeadingFragment : 0);
    // The three leading values take one byte each, so the values of both enums must fit in a byte.
    out.push_back(static_cast<char>(parts));
    out.push_back(static_cast<char>(link.syntax_kind));
    out.push_back(static_cast<char>(link.relationship_kind));
    put_number(out, link.ordinal);
    put_number(out, link.source_line);
    put_number(out, link.range.start_byte);
    put_number(out, link.range.end_byte);
    put_number(out, link.range.start_line);
    put_number(out, link.range.end_line);
    if (link.list_item_ordinal) {
        put_number(out, *link.list_item_ordinal);
    }
    if (section) {
        put_number(out, *section);
    }
    put_text(out, link.target);
    put_text(out, link.raw_source);
    // An absent text writes nothing, not even a zero size; its bit in the parts byte is what tells
    // it from a text that is present but empty.
    for (const auto* text : {&link.alias, &link.display_text, &link.heading_fragment}) {
        if (*text) {
            put_text(out, **text);
        }
    }
}

// The section each heading opens, by heading position; sections follow their headings' order.
void put_headings(std::string& out, const markdown::ParsedMarkdown& parsed) {
    std::unordered_map<std::uint64_t, std::uint64_t> by_heading;
    for (const markdown::MarkdownSection& section : parsed.sections) {
        // emplace keeps the first section if several name the same heading.
        by_heading.emplace(section.heading_ordinal, section.ordinal);
    }
    put_number(out, parsed.headings.size());
    for (const markdown::MarkdownHeading& heading : parsed.headings) {
        const auto section = by_heading.find(heading.ordinal);
        out.push_back(static_cast<char>(section == by_heading.end() ? 0 : kSection));
        if (section != by_heading.end()) {
            put_number(out, section->second);
        }
        put_text(out, heading.text);
        put_text(out, heading.slug);
    }
}

}  // namespace

bool PackedLinks::Cursor::next(LinkView& link) {
    if (left_ == 0) {
        return false;
    }
    // Every field of the link is assigned below, absent parts as nullopt, so a caller can pass the
    // same LinkView again without values of the last link showing through.
    --left_;
    Reader in(at_);
    const unsigned parts = in.byte();
    link.syntax_kind = static_cast<markdown::LinkSyntaxKind>(in.byte());
    link.relationship_kind = static_cast<markdown::RelationshipKind>(in.byte());
    link.ordinal = in.number();
    link.source_line = in.number();
    link.range.start_byte = in.number();
    link.range.end_byte = in.number();
    link.range.start_line = in.number();
    link.range.end_line = in.number();
    link.list_item_ordinal = (parts & kListItem) != 0 ? std::optional(in.number()) : std::nullopt;
    link.section = (parts & kSection) != 0 ? std::optional(in.number()) : std::nullopt;
    link.target = in.text();
    link.raw_source = in.text();
    link.alias = (parts & kAlias) != 0 ? std::optional(in.text()) : std::nullopt;
    link.display_text = (parts & kDisplayText) != 0 ? std::optional(in.text()) : std::nullopt;
    link.heading_fragment =
        (parts & kHeadingFragment) != 0 ? std::optional(in.text()) : std::nullopt;
    at_ = in.at();
    return true;
}

bool PackedLinks::Cursor::next_target(LinkTargetView& link) {
    if (left_ == 0) {
        return false;
    }
    --left_;
    Reader in(at_);
    const unsigned parts = in.byte();
    link.syntax_kind = static_cast<markdown::LinkSyntaxKind>(in.byte());
    link.relationship_kind = static_cast<markdown::RelationshipKind>(in.byte());
    link.ordinal = in.number();
    // The source line and the four numbers of the range, then the optional list item and section.
    const int numbers = 5 + ((parts & kListItem) != 0 ? 1 : 0) + ((parts & kSection) != 0 ? 1 : 0);
    // Passes over 5 numbers for a link with neither part and 7 for one with both; a wrong count
    // would make the next text start in the middle of a number.
    for (int i = 0; i < numbers; ++i) {
        in.skip_number();
    }
    link.target = in.text();
    in.skip_text();  // the raw source
    if ((parts & kAlias) != 0) {
        in.skip_text();
    }
    if ((parts & kDisplayText) != 0) {
        in.skip_text();
    }
    link.heading_fragment =
        (parts & kHeadingFragment) != 0 ? std::optional(in.text()) : std::nullopt;
    at_ = in.at();
    return true;
}

PackedLinks PackedLinks::of(std::span<const corpus::CorpusDocument> documents) {
    PackedLinks packed;
    for (const corpus::CorpusDocument& document : documents) {
        // A null still takes a place, which keeps packed positions equal to corpus positions.
        packed.add(document.parsed ? &*document.parsed : nullptr);
    }
    return packed;
}

// A document is the size of its links' part, the number of its links, the links, then the
// headings.
void PackedLinks::add(const markdown::ParsedMarkdown* parsed) {
    if (parsed == nullptr) {
        documents_.push_back(nullptr);
        return;
    }
    std::string links;
    put_number(links, parsed->links.size());
    if (!parsed->links.empty()) {
        // The locator is built only when there is a link to place.
        const markdown::SectionLocator locator(*parsed);
        for (const MarkdownLink& link : parsed->links) {
            put_link(links, link, locator.locate(link.range.start_byte));
        }
    }
    std::string headings;
    put_headings(headings, *parsed);
    std::string size;
    // The byte size of the links' part comes first so that headings_of can jump over the links
    // without decoding them. A parsed document with no links and no headings is the three bytes 1,
    // 0, 0: size 1, link count 0, heading count 0.
    put_number(size, links.size());
    // One reservation for the whole run keeps it contiguous, as the readers walk from part to part
    // without a break.
    unsigned char* at = reserve(size.size() + links.size() + headings.size());
    documents_.push_back(at);
    for (const std::string* part : {&size, &links, &headings}) {
        std::memcpy(at, part->data(), part->size());
        at += part->size();
    }
    links_ += parsed->links.size();
}

PackedLinks& PackedLinks::operator=(PackedLinks&& other) noexcept {
    blocks_ = std::move(other.blocks_);
    // The raw pointer and its count are cleared in the source as well, so a later add to it takes
    // a new block rather than writing into storage that now belongs here.
    free_ = std::exchange(other.free_, nullptr);
    left_ = std::exchange(other.left_, 0);
    documents_ = std::move(other.documents_);
    links_ = std::exchange(other.links_, 0);
    // An atomic cannot be moved, so its value is carried over.
    lines_read_.store(other.lines_read_.exchange(0, std::memory_order_relaxed),
                      std::memory_order_relaxed);
    return *this;
}

void PackedLinks::append(PackedLinks&& other) {
    if (documents_.empty() && blocks_.empty()) {
        *this = std::move(other);
        return;
    }
    // Only the owning pointers move, not the bytes they own, so the document pointers copied next
    // stay valid. Whatever room was left in the old last block goes unused if other brings blocks.
    blocks_.insert(blocks_.end(), std::make_move_iterator(other.blocks_.begin()),
                   std::make_move_iterator(other.blocks_.end()));
    documents_.insert(documents_.end(), other.documents_.begin(), other.documents_.end());
    links_ += other.links_;
    // Without blocks, other holds only documents without parsed content and has no room to offer;
    // taking its null pointer would lose the room still left here.
    if (!other.blocks_.empty()) {
        // The rest of the last block taken is where the next document goes.
        free_ = other.free_;
        left_ = other.left_;
    }
    // Clears the document pointers left in other, whose blocks are now owned here.
    other = PackedLinks();
}

unsigned char* PackedLinks::reserve(std::size_t size) {
    if (size > left_) {
        // A document larger than the usual block gets one of exactly its size, which leaves no
        // room over, so the next document starts another. A document is never split, and the end
        // of the previous block stays unused.
        const std::size_t block = std::max(size, kBlockBytes);
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(block));
        free_ = blocks_.back().get();
        left_ = block;
    }
    unsigned char* at = free_;
    free_ += size;
    left_ -= size;
    return at;
}

PackedLinks::Cursor PackedLinks::links_of(std::size_t document) const {
    Cursor cursor;
    if (const unsigned char* at = documents_[document]) {
        Reader in(at);
        // Passes over the byte size of the links' part; the link count follows it. A document
        // without parsed content keeps the default cursor, which has no links left.
        in.number();
        cursor.left_ = in.number();
        cursor.at_ = in.at();
    }
    return cursor;
}

std::size_t PackedLinks::link_count(std::size_t document) const {
    return links_of(document).left_;
}

std::vector<HeadingView> PackedLinks::headings_of(std::size_t document) const {
    std::vector<HeadingView> headings;
    headings_of(document, headings);
    return headings;
}

void PackedLinks::headings_of(std::size_t document, std::vector<HeadingView>& headings) const {
    headings.clear();
    const unsigned char* at = documents_[document];
    if (at == nullptr) {
        return;
    }
    Reader skip(at);
    // The size counts from just after itself, so adding it to the reader's place lands on the
    // heading count.
    const std::size_t links = skip.number();
    Reader in(skip.at() + links);
    headings.resize(in.number());
    for (HeadingView& heading : headings) {
        heading.section = (in.byte() & kSection) != 0 ? std::optional(in.number()) : std::nullopt;
        heading.text = in.text();
        heading.slug = in.text();
    }
}

PackedLinks::LinkLines PackedLinks::link_lines(std::size_t document) const {
    LinkLines lines;
    Cursor links = links_of(document);
    lines.ordinals_.reserve(links.left_);
    lines.lines_.reserve(links.left_);
    bool in_place = true;
    for (LinkView link; links.next(link);) {
        // Holds while the ordinals run 1, 2, 3 and so on; one link out of place settles it for the
        // document.
        in_place = in_place && link.ordinal == lines.ordinals_.size() + 1;
        lines.ordinals_.push_back(link.ordinal);
        lines.lines_.push_back(link.source_line);
    }
    if (!in_place) {
        for (std::size_t i = 0; i < lines.ordinals_.size(); ++i) {
            lines.last_lines_.insert_or_assign(lines.ordinals_[i], lines.lines_[i]);
        }
    }
    // Relaxed order is enough for a plain tally, as no other data is published through it.
    lines_read_.fetch_add(lines.ordinals_.size(), std::memory_order_relaxed);
    return lines;
}

std::optional<std::uint64_t> PackedLinks::LinkLines::line(std::uint64_t ordinal) const {
    // Ordinals normally run 1..n in link order, so the link normally sits at ordinal - 1.
    if (ordinal >= 1 && ordinal <= ordinals_.size() && ordinals_[ordinal - 1] == ordinal) {
        return lines_[ordinal - 1];
    }
    // When all links were in place this map is empty, so ordinal 0 or one past the end gives
    // nothing.
    const auto last = last_lines_.find(ordinal);
    return last == last_lines_.end() ? std::nullopt : std::optional(last->second);
}

}  // namespace tovra::memory::graph
