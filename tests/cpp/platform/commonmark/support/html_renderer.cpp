/*
 * Turns markdown into HTML by pulling events from the Parser one at a time and appending to a
 * single string. Start and end events go through handle(), which keeps a stack of open containers,
 * and start() and end() write the matching halves of each element. An image changes the route: its
 * start leaves the alt attribute open, and alt_text() takes the following events until the image
 * ends. Tight lists, footnote numbers and table columns are tracked in fields, so events must come
 * in document order and a Renderer serves one document.
 */
#include "html_renderer.hpp"

#include <map>
#include <optional>
#include <vector>

#include "platform/commonmark/parser.hpp"

namespace tovra::platform::commonmark::testing {

namespace {

// The percent sign is not in the set, since escape_url() decides for itself whether one starts an
// escape. Bytes above 127 are not in it either and get encoded.
bool is_url_safe(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(";/?:@&=+$,-_.!~*'()#").find(static_cast<char>(c)) !=
               std::string_view::npos;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Quotes are always escaped here, so the same function serves both text and attribute values.
void escape_html(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
}

// Percent-encodes what may not stand in a URL, keeping existing %XX escapes.
void escape_url(std::string& out, std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        // Only the percent sign is copied; the two hex digits pass as safe characters in the next
        // rounds. So "%20" stays as it is, while the lone sign in "100%" becomes "%25".
        if (c == '%' && i + 2 < url.size() && is_hex(url[i + 1]) && is_hex(url[i + 2])) {
            encoded.push_back('%');
        } else if (is_url_safe(c)) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            // The high four bits give the first digit and the low four the second: byte 0xC3 is
            // written as "%C3".
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 15]);
        }
    }
    // HTML escaping comes second, because "&" is allowed in a URL but not bare in an attribute:
    // "?a&b" ends as "?a&amp;b".
    escape_html(out, encoded);
}

// Elements written as one plain tag pair; `block` ones start on a new line.
struct PlainTag {
    std::string_view name;
    bool block;
};

// Both start() and end() ask here first, so an element listed here gets its opening and closing
// tag from one place. An empty result sends them on to their own switch.
std::optional<PlainTag> plain_tag(Container container) {
    switch (container) {
        case Container::item:
            return PlainTag{"li", true};
        case Container::definition_title:
            return PlainTag{"dt", true};
        case Container::definition:
            return PlainTag{"dd", true};
        case Container::emphasis:
            return PlainTag{"em", false};
        case Container::strong:
            return PlainTag{"strong", false};
        case Container::strikethrough:
            return PlainTag{"del", false};
        default:
            return std::nullopt;
    }
}

class Renderer {
  public:
    explicit Renderer(const Options& options) : options_(options) {}

    std::string render(std::string_view markdown) {
        Parser parser(markdown, options_);
        while (const Event* event = parser.next()) {
            // The start of an outermost image is still handled by handle(), which sets the depth
            // to 1; from the next event on, alt_text() is in charge until the depth is back at 0.
            if (alt_depth_ > 0) {
                alt_text(*event);
            } else {
                handle(*event);
            }
        }
        // Moves the output out, so render() is meant to be called once per object.
        return std::move(out_);
    }

  private:
    // Adds a line feed only where one is lacking, so neighbouring blocks can both ask for it
    // without creating empty lines. Nothing is added at the very start.
    void newline() {
        if (!out_.empty() && out_.back() != '\n') {
            out_.push_back('\n');
        }
    }

    // Tells whether a paragraph loses its tags because it sits directly in an item of a tight
    // list. The paragraph itself must already be on the stack, as its parent is read from the
    // second entry from the top. A paragraph in a block quote inside a tight item has the quote as
    // parent and keeps its tags.
    bool paragraph_hidden() const {
        return stack_.size() >= 2 &&
               (stack_[stack_.size() - 2] == Container::item ||
                stack_[stack_.size() - 2] == Container::definition) &&
               !tight_.empty() && tight_.back();
    }

    int footnote_number(std::string_view label) {
        // The number is computed before the insertion, and emplace() leaves an existing entry
        // alone. Labels b, a, b therefore give 1, 2, 1: numbering follows first appearance,
        // whether that is a reference or a definition.
        const auto [it, added] = footnotes_.emplace(std::string(label), footnotes_.size() + 1);
        return it->second;
    }

    void handle(const Event& event) {
        switch (event.kind) {
            case EventKind::start:
                // Pushed before start() runs, and popped after end(), because paragraph_hidden()
                // looks for the parent just below the top entry.
                stack_.push_back(event.container);
                start(event);
                break;
            case EventKind::end:
                end(event);
                stack_.pop_back();
                break;
            case EventKind::text:
                escape_html(out_, event.text);
                break;
            case EventKind::code:
                out_ += "<code>";
                escape_html(out_, event.text);
                out_ += "</code>";
                break;
            case EventKind::html:
            case EventKind::inline_html:
                // Written without escaping, since this text is markup from the document and has to
                // remain markup.
                out_ += event.text;
                break;
            case EventKind::footnote_reference: {
                const int number = footnote_number(event.label);
                out_ += "<sup class=\"footnote-reference\"><a href=\"#";
                // The label is escaped in the same way as the id of the definition, so the link
                // and its target match.
                escape_html(out_, event.label);
                out_ += "\">" + std::to_string(number) + "</a></sup>";
                break;
            }
            case EventKind::soft_break:
                out_ += "\n";
                break;
            case EventKind::hard_break:
                out_ += "<br />\n";
                break;
            case EventKind::rule:
                newline();
                out_ += "<hr />\n";
                break;
            case EventKind::task_list_marker:
                out_ += event.checked ? "<input disabled=\"\" type=\"checkbox\" checked=\"\"/>\n"
                                      : "<input disabled=\"\" type=\"checkbox\"/>\n";
                break;
        }
    }

    void start(const Event& event) {
        // Plain tags return early; everything below needs attributes, line breaks or state of its
        // own.
        if (const auto tag = plain_tag(event.container)) {
            if (tag->block) {
                newline();
            }
            out_ += "<" + std::string(tag->name) + ">";
            return;
        }
        switch (event.container) {
            case Container::paragraph:
                if (!paragraph_hidden()) {
                    newline();
                    out_ += "<p>";
                }
                break;
            case Container::heading:
                newline();
                out_ += "<h" + std::to_string(event.heading_level);
                heading_attributes(event.attributes);
                out_ += ">";
                break;
            case Container::block_quote:
                newline();
                out_ += "<blockquote";
                alert(event.alert);
                out_ += ">\n";
                break;
            case Container::code_block:
                newline();
                out_ += "<pre><code";
                if (!event.info.empty()) {
                    // Only the first word of the info string names the language: "rust ignore"
                    // gives "language-rust". With no space, find_first_of() returns npos and
                    // substr() takes the whole string.
                    const auto space = event.info.find_first_of(" \t");
                    out_ += " class=\"language-";
                    escape_html(out_, event.info.substr(0, space));
                    out_ += "\"";
                }
                out_ += ">";
                break;
            case Container::html_block:
                newline();
                break;
            case Container::list:
                newline();
                // One entry per open list, so a loose list nested in a tight one is judged by its
                // own setting. Definition lists push here too, and each push has its pop in end().
                tight_.push_back(event.tight);
                if (event.list_start) {
                    // A start of 1 is the HTML default and is left out; any other number is
                    // written, including 0.
                    out_ += *event.list_start == 1
                                ? "<ol>\n"
                                : "<ol start=\"" + std::to_string(*event.list_start) + "\">\n";
                } else {
                    out_ += "<ul>\n";
                }
                break;
            case Container::footnote_definition: {
                newline();
                // A definition seen before any reference to it takes the next number here, and
                // later references reuse it.
                const int number = footnote_number(event.label);
                out_ += "<div class=\"footnote-definition\" id=\"";
                escape_html(out_, event.label);
                out_ += "\"><sup class=\"footnote-definition-label\">" + std::to_string(number) +
                        "</sup>\n";
                break;
            }
            case Container::definition_list:
                newline();
                tight_.push_back(event.tight);
                out_ += "<dl>\n";
                break;
            case Container::table:
                newline();
                // The alignments are copied because the cells that need them arrive in later
                // events.
                alignments_.assign(event.alignments.begin(), event.alignments.end());
                in_head_ = false;
                body_open_ = false;
                out_ += "<table>";
                break;
            case Container::table_head:
                in_head_ = true;
                cell_ = 0;
                out_ += "<thead><tr>";
                break;
            case Container::table_row:
                // The body opens with the first row after the head, so a table with no such rows
                // gets no tbody, and end() checks the same flag before closing it.
                if (!body_open_) {
                    out_ += "<tbody>\n";
                    body_open_ = true;
                }
                cell_ = 0;
                out_ += "<tr>";
                break;
            case Container::table_cell:
                out_ += in_head_ ? "<th" : "<td";
                // Guards against a row with more cells than the table has alignments; the extra
                // cells get no style.
                if (cell_ < alignments_.size()) {
                    cell_alignment(alignments_[cell_]);
                }
                out_ += ">";
                break;
            case Container::link:
                out_ += "<a href=\"";
                // The scheme is added only to the link target; the visible text comes from the
                // events inside the link.
                if (event.link_type == LinkType::email) {
                    out_ += "mailto:";
                }
                escape_url(out_, event.destination);
                out_ += "\"";
                if (!event.title.empty()) {
                    out_ += " title=\"";
                    escape_html(out_, event.title);
                    out_ += "\"";
                }
                out_ += ">";
                break;
            case Container::image:
                out_ += "<img src=\"";
                escape_url(out_, event.destination);
                out_ += "\" alt=\"";
                // Copied now because the title is written after the alt text, when this event is
                // long past.
                image_title_ = std::string(event.title);
                alt_depth_ = 1;
                break;
            default:
                break;
        }
    }

    void end(const Event& event) {
        if (const auto tag = plain_tag(event.container)) {
            // No line feed is asked for before a closing plain tag, so text in a tight item is
            // followed directly by its end tag.
            out_ += "</" + std::string(tag->name) + ">";
            if (tag->block) {
                out_ += "\n";
            }
            return;
        }
        switch (event.container) {
            case Container::paragraph:
                if (!paragraph_hidden()) {
                    out_ += "</p>\n";
                }
                break;
            case Container::heading:
                out_ += "</h" + std::to_string(event.heading_level) + ">\n";
                break;
            case Container::block_quote:
                newline();
                out_ += "</blockquote>\n";
                break;
            case Container::code_block:
                // Nothing is inserted before the closing tags, because an extra line feed would
                // count as content inside pre.
                out_ += "</code></pre>\n";
                break;
            case Container::html_block:
                newline();
                break;
            case Container::list:
                newline();
                // Picks the tag from the end event itself, so that event must carry the same
                // list_start as the start event did.
                out_ += event.list_start ? "</ol>\n" : "</ul>\n";
                tight_.pop_back();
                break;
            case Container::footnote_definition:
                newline();
                out_ += "</div>\n";
                break;
            case Container::definition_list:
                newline();
                out_ += "</dl>\n";
                tight_.pop_back();
                break;
            case Container::table:
                if (body_open_) {
                    out_ += "</tbody>";
                }
                out_ += "</table>\n";
                break;
            case Container::table_head:
                out_ += "</tr></thead>\n";
                // Cleared after the head's last cell has closed, so the rows that follow are
                // written with td.
                in_head_ = false;
                break;
            case Container::table_row:
                out_ += "</tr>\n";
                break;
            case Container::table_cell:
                out_ += in_head_ ? "</th>" : "</td>";
                // Moves on to the next column; the head and each row start again from 0.
                ++cell_;
                break;
            case Container::link:
                out_ += "</a>";
                break;
            default:
                break;
        }
    }

    // Inside an image only the plain text of its description is written, as the alt text.
    void alt_text(const Event& event) {
        switch (event.kind) {
            case EventKind::start:
                // Images can stand inside an image's description. Counting them ensures that only
                // the outermost end closes the attribute: the depth for one nested image runs 1,
                // 2, 1, 0.
                if (event.container == Container::image) {
                    ++alt_depth_;
                }
                break;
            case EventKind::end:
                // The decrement happens only for image ends, because && stops at any other
                // container. At 0 the alt attribute is closed, then the title and the tag.
                if (event.container == Container::image && --alt_depth_ == 0) {
                    out_ += "\"";
                    if (!image_title_.empty()) {
                        out_ += " title=\"";
                        escape_html(out_, image_title_);
                        out_ += "\"";
                    }
                    out_ += " />";
                }
                break;
            case EventKind::text:
            case EventKind::code:
                escape_html(out_, event.text);
                break;
            case EventKind::soft_break:
            case EventKind::hard_break:
                out_ += "\n";
                break;
            case EventKind::footnote_reference:
                out_ += "[" + std::to_string(footnote_number(event.label)) + "]";
                break;
            // Markup such as inline HTML adds nothing to the alt text. Emphasis and links lose
            // their tags as well, but their text still arrives through text events.
            default:
                break;
        }
    }

    // Writes the id first, then all classes in one attribute, then the remaining pairs. A null
    // pointer means there is nothing to write.
    void heading_attributes(const HeadingAttributes* attributes) {
        if (attributes == nullptr) {
            return;
        }
        if (attributes->id) {
            out_ += " id=\"";
            escape_html(out_, *attributes->id);
            out_ += "\"";
        }
        if (!attributes->classes.empty()) {
            out_ += " class=\"";
            for (std::size_t i = 0; i < attributes->classes.size(); ++i) {
                if (i > 0) {
                    out_ += " ";
                }
                escape_html(out_, attributes->classes[i]);
            }
            out_ += "\"";
        }
        for (const auto& [key, value] : attributes->attributes) {
            out_ += " ";
            out_ += key;
            out_ += "=\"";
            // A key without a value is written with an empty one, key="".
            escape_html(out_, value.value_or(""));
            out_ += "\"";
        }
    }

    void alert(AlertKind kind) {
        // Indexed by the value of the enumerator, so the order must follow AlertKind; the empty
        // first entry only fills the place of none.
        static constexpr std::string_view kNames[] = {"",          "note",    "tip",
                                                      "important", "warning", "caution"};
        if (kind != AlertKind::none) {
            out_ += " class=\"markdown-alert-";
            out_ += kNames[static_cast<int>(kind)];
            out_ += "\"";
        }
    }

    void cell_alignment(Alignment alignment) {
        // The order must follow Alignment, whose value is the index. The style text must keep the
        // exact prefix "text-align: ", which normalize_html() looks for when it turns the style
        // into an align attribute.
        static constexpr std::string_view kNames[] = {"", "left", "center", "right"};
        if (alignment != Alignment::none) {
            out_ += " style=\"text-align: ";
            out_ += kNames[static_cast<int>(alignment)];
            out_ += "\"";
        }
    }

    // A copy, so the object does not depend on the caller's options staying alive.
    Options options_;
    std::string out_;
    // Open containers, innermost last; only paragraph_hidden() reads more than its size.
    std::vector<Container> stack_;
    std::vector<bool> tight_;
    std::map<std::string, int> footnotes_;
    std::vector<Alignment> alignments_;
    // Column of the current cell, used as an index into alignments_. The table fields have no
    // stack and hold the state of one table at a time.
    std::size_t cell_ = 0;
    bool in_head_ = false;
    bool body_open_ = false;
    // Number of images open around the current event; 0 means normal output.
    int alt_depth_ = 0;
    std::string image_title_;
};

}  // namespace

std::string render_html(std::string_view markdown, const Options& options) {
    // Each call gets a new Renderer, so footnote numbers start at 1 again for every document.
    return Renderer(options).render(markdown);
}

}  // namespace tovra::platform::commonmark::testing
