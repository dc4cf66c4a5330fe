/*
 * Stores link definitions and footnote labels by normalised label and finds them again. The add
 * methods take the key as given, so callers must pass it through normalize_label first, while the
 * lookups normalise the label themselves.
 */
#include "platform/commonmark/detail/definitions.hpp"

#include "platform/commonmark/detail/characters.hpp"
#include "platform/commonmark/detail/unicode.hpp"

namespace tovra::platform::commonmark::detail {

std::string normalize_label(std::string_view label) {
    std::string collapsed;
    collapsed.reserve(label.size());
    bool ascii = true;
    bool pending_space = false;
    for (char c : label) {
        if (is_ascii_whitespace(c)) {
            // Leading whitespace leaves nothing pending and a trailing run is never written, so "
            // Foo \n Bar " becomes "foo bar".
            pending_space = !collapsed.empty();
            continue;
        }
        if (pending_space) {
            collapsed.push_back(' ');
            pending_space = false;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
        }
        collapsed.push_back(ascii_lower(c));
    }
    return ascii ? collapsed : fold_case(collapsed);
}

namespace {

// Whether a label is its own normalised form: ASCII without upper-case letters or whitespace.
bool already_normal(std::string_view label) {
    for (char c : label) {
        if (static_cast<unsigned char>(c) >= 0x80 || is_ascii_whitespace(c) ||
            (c >= 'A' && c <= 'Z')) {
            return false;
        }
    }
    return true;
}

}  // namespace

void Definitions::add_link(std::string key, LinkDefinition definition) {
    // emplace leaves an existing entry alone, which is what keeps the first definition.
    links_.emplace(std::move(key), definition);
}

const LinkDefinition* Definitions::find_link(std::string_view label) const {
    if (links_.empty()) {
        return nullptr;
    }
    // A label that is already normal is looked up without building a string. The temporary from
    // normalize_label lives until the full expression ends, so the view stays valid during the
    // search.
    const auto found = already_normal(label)
                           ? links_.find(label)
                           : links_.find(std::string_view(normalize_label(label)));
    return found == links_.end() ? nullptr : &found->second;
}

void Definitions::add_footnote(std::string key) {
    footnotes_.insert(std::move(key));
}

bool Definitions::has_footnote(std::string_view label) const {
    if (footnotes_.empty()) {
        return false;
    }
    return already_normal(label) ? footnotes_.contains(label)
                                 : footnotes_.contains(std::string_view(normalize_label(label)));
}

}  // namespace tovra::platform::commonmark::detail
