/*
 * Builds a markdown text by appending random pieces to one string: perhaps front matter and a
 * title, then up to thirteen blocks, then perhaps definitions. Headings take their text from a
 * fixed table, while the other blocks are filled with sentences mixed from words and inline
 * constructs. The caller's Random is the only state shared between the steps, and it moves on with
 * each draw, so adding, removing or reordering a draw or resizing a table changes the documents
 * that a seed gives. Line ends are converted last, over the finished text.
 */
#include "document_generator.hpp"

#include <array>
#include <string_view>

namespace tovra::memory::markdown::testing {
namespace {

// The table's size is deduced, so a table can grow without a change here. It must not be empty,
// because below() takes a remainder by N. The views point at string literals and stay valid.
template <std::size_t N>
std::string_view pick(Random& random, const std::array<std::string_view, N>& choices) {
    return choices[random.below(N)];
}

// One word is written as two literals because a hex escape takes in all the hex digits after it,
// and the "e" would be read as one. The lone "#", "%" and "|" test marks out of context;
// sentence() separates its pieces, so two "%" never join into a comment mark.
constexpr std::array<std::string_view, 16> kWords = {"plan",
                                                     "risk",
                                                     "caf\xC3\xA9",
                                                     "\xE6\x97\xA5\xE6\x9C\xAC",
                                                     "Stra\xC3\x9F"
                                                     "e",
                                                     "x",
                                                     "\xF0\x9F\x98\x80",
                                                     "2024",
                                                     "goals",
                                                     "a_b",
                                                     "don't",
                                                     "v1.2",
                                                     "\xC4\xB0z",
                                                     "#",
                                                     "%",
                                                     "|"};

// Some pieces are halves: "[[broken" and a later "]]" can meet in one sentence and form a link.
// "[ref]" and "[^1]" have definitions only when generate_document appends them.
constexpr std::array<std::string_view, 22> kInlines = {"*em*",
                                                       "**strong**",
                                                       "`code [[no]]`",
                                                       "[text](notes/plan.md#Goals)",
                                                       "[x](https://e.org/a)",
                                                       "[[plan]]",
                                                       "[[ other # Part | alias ]]",
                                                       "![[img.png]]",
                                                       "https://example.com/p?q=1.",
                                                       "#tag",
                                                       "#a/b",
                                                       "#123",
                                                       "<https://auto.link>",
                                                       "~~gone~~",
                                                       "[ref]",
                                                       "![alt](i.png)",
                                                       "%%hidden [[x]]%%",
                                                       "\\#not",
                                                       "[^1]",
                                                       "<b>html</b>",
                                                       "[[broken",
                                                       "]]"};

constexpr std::array<std::string_view, 10> kHeadings = {"Goals",          "Phase 2: Rollout",
                                                        "Open Questions", "Milestone M3 - Beta",
                                                        "Risks",          "Testing & Verification",
                                                        "Non-Goals",      "Notes *emph*",
                                                        "Checkpoint: 7",  "Status"};

// Each start but the empty one ends in a blank, so the sentence can follow directly.
constexpr std::array<std::string_view, 7> kItemStarts = {
    "", "[ ] ", "[x] ", "[/] ", "depends-on: ", "related: ", "Key: "};

// Joins one to six pieces, with a separator only between them, so the text neither begins nor ends
// with one that was added here.
std::string sentence(Random& random) {
    std::string out;
    const std::uint64_t pieces = 1 + random.below(6);
    for (std::uint64_t i = 0; i < pieces; ++i) {
        if (i > 0) {
            // The break ignores the block around it: in a quote the next line has no ">", and in a
            // table it cuts the row in two.
            out += random.chance(10) ? "\n" : " ";
        }
        out += random.chance(40) ? pick(random, kInlines) : pick(random, kWords);
    }
    return out;
}

void add_heading(Random& random, std::string& out) {
    const std::string_view text = pick(random, kHeadings);
    if (random.chance(15)) {
        // An underline of "=" makes a level 1 heading and one of "-" a level 2 heading.
        out += std::string(text) + "\n" + (random.chance(50) ? "===" : "---") + "\n\n";
        return;
    }
    // below(1) is 0, so 40 in 100 of these headings have one "#" outright and the rest have one to
    // four: 55 in 100 end up at level 1 and 15 at each of levels 2, 3 and 4.
    out += std::string(1 + random.below(random.chance(40) ? 1 : 4), '#') + " " + std::string(text) +
           (random.chance(10) ? " {#id}" : "") + "\n\n";
}

// Depth starts at 0 and adds four spaces a level. Nesting stops at depth 3, which bounds the
// recursion to four levels.
void add_list(Random& random, std::string& out, int depth) {
    const bool ordered = random.chance(40);
    const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
    const std::uint64_t items = 1 + random.below(4);
    for (std::uint64_t i = 0; i < items; ++i) {
        // The numbers are drawn from 1 to 9 for each item, so an ordered list need not count
        // upwards.
        out += indent + (ordered ? std::to_string(1 + random.below(9)) + ". " : "- ");
        out += std::string(pick(random, kItemStarts)) + sentence(random) + "\n";
        if (depth < 3 && random.chance(25)) {
            add_list(random, out, depth + 1);
        }
    }
    // A nested list writes this blank line too, so the next item of its parent follows a gap.
    out += "\n";
}

void add_block(Random& random, std::string& out) {
    // Lists and plain paragraphs (7 and 8, the default) each take two of the nine draws, the other
    // blocks one.
    switch (random.below(9)) {
        case 0:
            add_heading(random, out);
            break;
        case 1:
        case 2:
            add_list(random, out, 0);
            break;
        case 3:
            // One fence in ten is left open, and the blocks after it are then read as code until a
            // bare "```" line.
            out += "```" + std::string(random.chance(50) ? "py run" : "") + "\n" +
                   sentence(random) + "\n" + (random.chance(90) ? "```\n\n" : "");
            break;
        case 4:
            out += "    indented " + sentence(random) + "\n\n";
            break;
        case 5:
            out += "> " + sentence(random) + "\n\n";
            break;
        case 6:
            out += "| a | b |\n|---|---|\n| " + sentence(random) + " | 2 |\n\n";
            break;
        default:
            out += sentence(random) + "\n\n";
            break;
    }
}

// Expects text without carriage returns, as the pieces above are; an existing CRLF would become
// two CRs and a line feed.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string generate_document(Random& random) {
    std::string out;
    if (random.chance(10)) {
        // Front matter counts only at the very start, so it is written before anything else.
        out += "---\ntags: [[front]] #front\n---\n";
    }
    if (random.chance(80)) {
        out += "# Title " + std::string(pick(random, kWords)) + "\n\n";
    }
    const std::uint64_t blocks = random.below(14);
    for (std::uint64_t i = 0; i < blocks; ++i) {
        add_block(random, out);
    }
    if (random.chance(10)) {
        out += "[ref]: target.md#Part\n[^1]: A note.\n";
    }
    return random.chance(10) ? with_crlf(out) : out;
}

}  // namespace tovra::memory::markdown::testing
