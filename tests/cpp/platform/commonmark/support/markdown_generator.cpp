/*
 * Builds random markdown from the caller's random engine, and damages existing text with small
 * edits. A document is a run of top-level blocks; lists and quotes call back into block() with a
 * greater depth and a longer line prefix, so nesting travels in the arguments and not in stored
 * state. What the generator does hold is a reference to the engine, so every draw moves the
 * caller's engine on and the next document differs. std::uniform_int_distribution is left to the
 * implementation, so a seed repeats a text with the same standard library, not necessarily with
 * another.
 */
#include "markdown_generator.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace tovra::platform::commonmark::testing {

namespace {

class Generator {
  public:
    explicit Generator(std::mt19937& random) : random_(random) {}

    std::string document() {
        std::string out;
        const int blocks = number(1, 8);
        for (int i = 0; i < blocks; ++i) {
            out += block(0);
            // Without the blank line the next block abuts this one, so a paragraph can run on into
            // it or swallow its first line.
            if (chance(60)) {
                out += "\n";
            }
        }
        return out;
    }

  private:
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    // The draw covers 1 to 100 inclusive, so chance(30) holds for 1 to 30, chance(0) would never
    // hold and chance(100) always would.
    bool chance(int percent) { return number(1, 100) <= percent; }

    template <std::size_t N>
    std::string_view pick(const std::array<std::string_view, N>& options) {
        return options[static_cast<std::size_t>(number(0, static_cast<int>(N) - 1))];
    }

    std::string indent() {
        // The bool multiplies the draw by 0 or 1: 70% of calls give no spaces, and so does a
        // quarter of the rest. The limit of 3 matters, as a fourth space could turn the line into
        // indented code.
        return std::string(static_cast<std::size_t>(number(0, 3)) * chance(30), ' ');
    }

    std::string inline_piece() {
        // [ref] and [^note] resolve when the document also draws the matching definition from
        // block(); otherwise they stay text. The single delimiters near the end can pair up across
        // pieces. An array size above the number of entries would compile and add empty pieces.
        static constexpr std::array<std::string_view, 36> kPieces = {
            "word",
            "text",
            "*emphasis*",
            "**strong**",
            "_under_",
            "__bold__",
            "~~struck~~",
            "~one~",
            "`code`",
            "`` a ` b ``",
            "[link](dest.md)",
            "[t](<a b> \"title\")",
            "[ref]",
            "[ref][]",
            "[x][ref]",
            "![img](i.png)",
            "<http://example.com/a>",
            "<user@example.com>",
            "&amp;",
            "&#x41;",
            "&nosuch;",
            "\\*",
            "[^note]",
            "<span>",
            "</span>",
            "*",
            "_",
            "[",
            "]",
            "(",
            "!",
            "`",
            "~",
            "|",
            "\t",
            "caf\xC3\xA9",
        };
        return std::string(pick(kPieces));
    }

    std::string inline_text() {
        std::string out;
        const int pieces = number(1, 6);
        for (int i = 0; i < pieces; ++i) {
            if (i > 0) {
                // One join in five has no space, so delimiters touch their neighbours, as in
                // "word*emphasis*", where the flanking rules decide.
                out += chance(80) ? " " : "";
            }
            out += inline_piece();
        }
        return out;
    }

    std::string paragraph(const std::string& prefix) {
        std::string out = indent() + inline_text();
        const int lines = number(0, 2);
        for (int i = 0; i < lines; ++i) {
            // The second chance is drawn when the first fails: 20% of lines end in two spaces, 8%
            // in a backslash and 72% in a plain line feed.
            out += chance(20) ? "  \n" : chance(10) ? "\\\n" : "\n";
            // Lazy lines leave the container prefix out.
            out += (chance(25) ? std::string() : prefix) + indent() + inline_text();
        }
        return out + "\n";
    }

    std::string block(int depth) { return block(depth, ""); }

    // `prefix` is what each further line must start with to stay inside the enclosing containers.
    // The first line is returned without it, because the caller has already written the prefix or
    // marker in front. A block that forgets the prefix on a later line falls out of its container.
    std::string block(int depth, const std::string& prefix) {
        // Kinds 10 to 15 are left out from depth 3 on. Lists and quotes are among them, so this
        // bound is what ends the recursion.
        const int kind = number(0, depth >= 3 ? 9 : 15);
        switch (kind) {
            case 0:
            case 1:
            case 2:
                return paragraph(prefix);
            case 3:
                return std::string(static_cast<std::size_t>(number(1, 6)), '#') + " " +
                       inline_text() + (chance(30) ? " {#id .cls k=v}" : "") +
                       (chance(20) ? " ##" : "") + "\n";
            case 4:
                return inline_text() + "\n" + prefix + (chance(50) ? "===" : "---") + "\n";
            case 5: {
                const std::string fence = chance(50) ? "```" : "~~~~";
                std::string out = indent() + fence + (chance(50) ? " sql title=x" : "") + "\n";
                out += prefix + "code line\n" + prefix + "\n" + prefix + "\tindented\n";
                // In one case out of five the fence stays open, and the code block then runs on to
                // the end of its container, taking in the blocks that follow.
                return out + (chance(80) ? prefix + fence + "\n" : "");
            }
            case 6:
                return "    indented code\n" + prefix + "\tmore\n";
            case 7:
                return std::string(pick(std::array<std::string_view, 3>{"***", "- - -", "___"})) +
                       "\n";
            case 8:
                return "<div>\n" + prefix + inline_text() + "\n" + prefix + "</div>\n";
            case 9:
                return table(prefix);
            case 10:
            case 11:
                return list(depth, prefix);
            case 12:
                return quote(depth, prefix);
            case 13:
                return "[^note]: " + inline_text() + "\n" + prefix + "    " + inline_text() + "\n";
            case 14:
                return inline_text() + "\n" + prefix + ":   " + inline_text() + "\n";
            default:
                return "[ref]: /url" + std::string(chance(50) ? " \"title\"" : "") + "\n";
        }
    }

    std::string table(const std::string& prefix) {
        std::string out = "| a | b |\n" + prefix + "|:--|--:|\n";
        const int rows = number(0, 3);
        for (int i = 0; i < rows; ++i) {
            // inline_text() can itself hold a bare pipe, so a row may have more cells than the
            // header.
            out += prefix + "| " + inline_text() + (chance(30) ? " \\| x" : "") + " | " +
                   inline_text() + " |\n";
        }
        return out;
    }

    std::string list(int depth, const std::string& prefix) {
        const bool ordered = chance(40);
        const int items = number(1, 3);
        std::string out;
        for (int i = 0; i < items; ++i) {
            // Each ordered item draws its own number and delimiter, so neighbours such as "2." and
            // "1)" occur; a change of delimiter starts a new list.
            const std::string marker =
                ordered ? std::to_string(number(1, 3)) + (chance(50) ? "." : ")") : "-";
            // Content lines up one column past the marker: two spaces for "-", three for "2.". A
            // task marker is content and does not count.
            const std::string inner = prefix + std::string(marker.size() + 1, ' ');
            out += (i > 0 ? prefix : std::string()) + marker + " " +
                   (chance(30)
                        ? std::string(pick(std::array<std::string_view, 3>{"[ ] ", "[x] ", "[X] "}))
                        : std::string());
            out += block(depth + 1, inner);
            if (chance(40)) {
                // The blank line is either bare or carries the inner prefix. Inside a quote the
                // bare one ends the quote, and the prefix after it opens another.
                out +=
                    (chance(50) ? inner : std::string()) + "\n" + inner + block(depth + 1, inner);
            }
        }
        return out;
    }

    std::string quote(int depth, const std::string& prefix) {
        const std::string inner = prefix + "> ";
        std::string out = "> " + std::string(chance(20) ? "[!NOTE]\n" + inner : "");
        out += block(depth + 1, inner);
        if (chance(50)) {
            out += inner + block(depth + 1, inner);
        }
        return out;
    }

    std::mt19937& random_;
};

}  // namespace

std::string generate_markdown(std::mt19937& random) {
    return Generator(random).document();
}

std::string mutate_markdown(std::string text, std::mt19937& random) {
    static constexpr std::string_view kCharacters = "*_[]()<>!`~\\|:#-+=&;^ \t\n\r\"'{}.1x";
    std::uniform_int_distribution<int> edits(1, 6);
    const int count = edits(random);
    // The test for empty text comes before each edit, because erasing may remove the last byte and
    // size() - 1 would then wrap around.
    for (int i = 0; i < count && !text.empty(); ++i) {
        // Positions are bytes, not characters, so an edit can split a UTF-8 sequence and leave
        // malformed text. An insertion goes in front of an existing byte, never after the last
        // one.
        const auto pos = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
        const char c = kCharacters[std::uniform_int_distribution<std::size_t>(
            0, kCharacters.size() - 1)(random)];
        switch (std::uniform_int_distribution<int>(0, 2)(random)) {
            case 0:
                text.insert(pos, 1, c);
                break;
            case 1:
                text.erase(pos, 1);
                break;
            default:
                text[pos] = c;
                break;
        }
    }
    return text;
}

}  // namespace tovra::platform::commonmark::testing
