/*
 * Rewrites HTML in one pass so that renderings differing only in spacing or notation compare equal
 * as strings. Normalizer::run() cuts the input into comments, tags and text; parse_tag() reads a
 * tag and write_tag() prints it in a fixed form. Text and attribute values are decoded first and
 * escaped again afterwards. How whitespace in a piece of text is treated depends on the tag just
 * before it, which the Normalizer remembers between calls, so the pieces must arrive in document
 * order.
 */
#include "html_normalizer.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/commonmark/detail/entities.hpp"

namespace tovra::platform::commonmark::testing {

namespace {

// Whitespace next to these tags is dropped. Names are lower case, which fits because parse_tag()
// lowers a tag's name before the lookup.
const std::set<std::string, std::less<>> kBlockTags = {
    "article", "header",     "aside",    "hgroup", "blockquote", "hr",       "iframe",   "body",
    "li",      "map",        "button",   "object", "canvas",     "ol",       "caption",  "output",
    "col",     "p",          "colgroup", "pre",    "dd",         "progress", "div",      "section",
    "dl",      "table",      "td",       "dt",     "tbody",      "embed",    "textarea", "fieldset",
    "tfoot",   "figcaption", "th",       "figure", "thead",      "footer",   "tr",       "form",
    "ul",      "h1",         "h2",       "h3",     "h4",         "h5",       "h6",       "video",
    "script",  "style",
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Decodes once, left to right, and never looks again at what it produced: "&amp;lt;" becomes
// "&lt;", not "<". An ampersand that starts no reference is copied as it is.
std::string decode_references(std::string_view text) {
    std::string out;
    std::string buffer;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            if (const auto reference = detail::read_character_reference(text.substr(i), buffer)) {
                out += reference->text;
                i += reference->length;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

// Quotes are escaped just in attributes, where write_tag() puts the value between double quotes.
// In text they stay bare, so "&quot;" and a plain quote end up the same.
std::string escape(std::string_view text, bool attribute) {
    std::string out;
    for (char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"' && attribute) {
            out += "&quot;";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 may have.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct Tag {
    std::string name;
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// Parses the tag text[pos] == '<' ... '>'; returns its end or npos when it is not a tag.
std::size_t parse_tag(std::string_view text, std::size_t pos, Tag& tag) {
    std::size_t i = pos + 1;
    if (i < text.size() && text[i] == '/') {
        tag.closing = true;
        ++i;
    }
    const std::size_t name_start = i;
    while (i < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-')) {
        ++i;
    }
    // A name has to begin with a letter, so "<3" and "<!DOCTYPE" are refused and run() treats them
    // as text.
    if (i == name_start || !std::isalpha(static_cast<unsigned char>(text[name_start]))) {
        return std::string_view::npos;
    }
    tag.name = lower(text.substr(name_start, i - name_start));
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) {
            ++i;
        }
        if (i >= text.size()) {
            return std::string_view::npos;
        }
        if (text[i] == '>') {
            return i + 1;
        }
        // Slashes between attributes are skipped, which makes "<br />" and "<br>" the same tag.
        if (text[i] == '/') {
            ++i;
            continue;
        }
        const std::size_t attribute_start = i;
        while (i < text.size() && !is_space(text[i]) && text[i] != '=' && text[i] != '>' &&
               text[i] != '/') {
            ++i;
        }
        if (i == attribute_start) {
            return std::string_view::npos;
        }
        std::string name = lower(text.substr(attribute_start, i - attribute_start));
        std::string value;
        // Looks ahead with a second index, because spaces may stand before "=". Without an "=", i
        // stays at the end of the name and the value stays empty, so "disabled" and
        // "disabled=\"\"" give the same result.
        std::size_t j = i;
        while (j < text.size() && is_space(text[j])) {
            ++j;
        }
        if (j < text.size() && text[j] == '=') {
            ++j;
            while (j < text.size() && is_space(text[j])) {
                ++j;
            }
            if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
                const auto close = text.find(text[j], j + 1);
                if (close == std::string_view::npos) {
                    return std::string_view::npos;
                }
                value = std::string(text.substr(j + 1, close - j - 1));
                i = close + 1;
            } else {
                // An unquoted value ends at whitespace or ">", not at a slash, so href=/a/b keeps
                // its whole path.
                const std::size_t value_start = j;
                while (j < text.size() && !is_space(text[j]) && text[j] != '>') {
                    ++j;
                }
                value = std::string(text.substr(value_start, j - value_start));
                i = j;
            }
        }
        tag.attributes.emplace_back(std::move(name), decode_references(value));
    }
    return std::string_view::npos;
}

std::string write_tag(Tag tag) {
    for (auto& [name, value] : tag.attributes) {
        // "text-align: " is 12 characters long, so "text-align: right" leaves "right". The
        // renaming has to come before the sort, which then places the attribute by its new name.
        if (name == "style" && value.starts_with("text-align: ")) {
            name = "align";
            value = value.substr(12);
        }
    }
    // A stable sort keeps repeated attributes of one name in their source order.
    std::stable_sort(tag.attributes.begin(), tag.attributes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = tag.closing ? "</" : "<";
    out += tag.name;
    for (const auto& [name, value] : tag.attributes) {
        out += " " + name + "=\"" + escape(value, true) + "\"";
    }
    return out + ">";
}

class Normalizer {
  public:
    std::string run(std::string_view html) {
        std::size_t pos = 0;
        while (pos < html.size()) {
            if (html[pos] == '<') {
                if (html.substr(pos).starts_with("<!--")) {
                    // A comment is copied unchanged, and one without an end runs to the end of the
                    // input.
                    const auto end = html.find("-->", pos + 4);
                    const std::size_t stop = end == std::string_view::npos ? html.size() : end + 3;
                    raw(html.substr(pos, stop - pos));
                    pos = stop;
                    continue;
                }
                Tag tag;
                const std::size_t end = parse_tag(html, pos, tag);
                if (end != std::string_view::npos) {
                    this->tag(std::move(tag));
                    pos = end;
                    continue;
                }
            }
            // Searching from pos + 1 guarantees progress when the "<" at pos begins no tag. For "a
            // < b" the pieces are "a " and "< b", which give "a &lt; b".
            std::size_t next = html.find('<', pos + 1);
            if (next == std::string_view::npos) {
                next = html.size();
            }
            data(html.substr(pos, next - pos));
            pos = next;
        }
        remove_empty_bodies();
        while (!out_.empty() && is_space(out_.back())) {
            out_.pop_back();
        }
        return out_;
    }

  private:
    void rstrip() {
        while (!out_.empty() && is_space(out_.back())) {
            out_.pop_back();
        }
    }

    void raw(std::string_view text) {
        out_ += text;
        last_ = Last::other;
    }

    void tag(Tag tag) {
        const bool block = kBlockTags.contains(tag.name);
        if (tag.closing) {
            // Whitespace before a closing pre is part of the preformatted text, so unlike other
            // block tags it is not stripped here.
            if (tag.name == "pre") {
                in_pre_ = false;
            } else if (block) {
                rstrip();
            }
        } else {
            if (tag.name == "pre") {
                in_pre_ = true;
            }
            if (block) {
                rstrip();
            }
        }
        last_ = tag.closing ? Last::end_tag : Last::start_tag;
        last_block_ = block;
        // Copied before write_tag() takes over the tag by move.
        last_name_ = tag.name;
        out_ += write_tag(std::move(tag));
    }

    void data(std::string_view text) {
        std::string value = decode_references(text);
        // A line feed after a line break tag has no meaning, so "<br />\n" and "<br>" must lead to
        // the same text. This applies inside pre as well.
        if (last_ != Last::other && last_name_ == "br") {
            value.erase(0, value.find_first_not_of('\n'));
        }
        if (!in_pre_) {
            std::string collapsed;
            for (char c : value) {
                if (is_space(c)) {
                    if (collapsed.empty() || collapsed.back() != ' ') {
                        collapsed.push_back(' ');
                    }
                } else {
                    collapsed.push_back(c);
                }
            }
            value = collapsed;
            // After a block start tag just the leading space goes, since an inline tag may follow:
            // "<p>foo <em>" keeps its space. After a block end tag both sides are trimmed. If the
            // value is all spaces, find_first_not_of() returns npos and erase() clears it.
            if (last_ != Last::other && last_block_) {
                value.erase(0, value.find_first_not_of(' '));
                if (last_ == Last::end_tag) {
                    while (!value.empty() && value.back() == ' ') {
                        value.pop_back();
                    }
                }
            }
        }
        out_ += escape(value, false);
        last_ = Last::other;
    }

    void remove_empty_bodies() {
        for (auto found = out_.find("<tbody></tbody>"); found != std::string::npos;
             found = out_.find("<tbody></tbody>")) {
            // 15 is the length of "<tbody></tbody>". Whitespace between the two tags is already
            // gone by now, because tbody is a block tag.
            out_.erase(found, 15);
        }
    }

    enum class Last { other, start_tag, end_tag };
    std::string out_;
    bool in_pre_ = false;
    // last_block_ and last_name_ describe the latest tag and go stale once text or a comment
    // follows, so they count only while last_ is not other.
    Last last_ = Last::other;
    bool last_block_ = false;
    std::string last_name_;
};

}  // namespace

std::string normalize_html(std::string_view html) {
    // A fresh object for each call, because run() does not reset its output or state.
    return Normalizer().run(html);
}

}  // namespace tovra::platform::commonmark::testing
