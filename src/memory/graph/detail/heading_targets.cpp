/*
 * Finds the headings of a document that a fragment names by searching sorted arrays of names. The
 * constructor sorts one array by text and one by slug, and resolve tries them in turn, then a
 * case-folded array built from both. Each array must be searched with the comparison it was sorted
 * by, so both templates take it as a parameter.
 */
#include "memory/graph/detail/heading_targets.hpp"

#include <algorithm>

namespace tovra::memory::graph::detail {
namespace {

using Name = HeadingTargets::Name;

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte order of the texts with ASCII letters folded; a prefix first.
int compare_folded(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Bytes compare as unsigned, so that non-ASCII ones sort after ASCII even where char is
        // signed.
        const auto x = static_cast<unsigned char>(folded(a[i]));
        const auto y = static_cast<unsigned char>(folded(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

struct Exact {
    static int compare(std::string_view a, std::string_view b) { return a.compare(b); }
};

struct Folded {
    static int compare(std::string_view a, std::string_view b) { return compare_folded(a, b); }
};

template <class Order, class Names>
void sort_names(Names& names) {
    std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) {
        const int order = Order::compare(a.text, b.text);
        // Equal names fall back to position, which puts duplicates in heading order.
        return order != 0 ? order < 0 : a.position < b.position;
    });
}

template <class Order>
std::span<const Name> find(std::span<const Name> names, std::string_view key) {
    const auto below = [](const Name& name, std::string_view text) {
        return Order::compare(name.text, text) < 0;
    };
    const auto above = [](std::string_view text, const Name& name) {
        return Order::compare(text, name.text) < 0;
    };
    const auto first = std::lower_bound(names.begin(), names.end(), key, below);
    // For names a, b, b, c and key b, the span covers indexes 1 and 2; an absent key gives an
    // empty span.
    const auto last = std::upper_bound(first, names.end(), key, above);
    return {first, last};
}

}  // namespace

HeadingTargets::HeadingTargets(std::span<const HeadingView> headings,
                               std::pmr::memory_resource* room)
    : by_text_(room), by_slug_(room), sections_(room) {
    const std::size_t count = headings.size();
    sections_.reserve(count);
    by_text_.reserve(count);
    by_slug_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const HeadingView& heading = headings[i];
        sections_.push_back(heading.section);
        by_text_.push_back({heading.text, i});
        by_slug_.push_back({heading.slug, i});
    }
    sort_names<Exact>(by_text_);
    sort_names<Exact>(by_slug_);
}

std::span<const Name> HeadingTargets::resolve(std::string_view fragment) {
    if (const auto found = find<Exact>(by_text_, fragment); !found.empty()) {
        return found;
    }
    if (const auto found = find<Exact>(by_slug_, fragment); !found.empty()) {
        return found;
    }
    // Threads arriving during the build wait for it, and afterwards the array is only read, so the
    // returned spans stay valid.
    std::call_once(folded_, [this] {
        // Each heading's text, and its slug when it differs from the text even folded.
        std::vector<std::string_view> texts(sections_.size());
        for (const Name& name : by_text_) {
            texts[name.position] = name.text;
        }
        by_folded_name_.reserve(by_text_.size() + by_slug_.size());
        by_folded_name_.assign(by_text_.begin(), by_text_.end());
        for (const Name& name : by_slug_) {
            // For text "Setup" and slug "setup", fragment "SETUP" would otherwise match one
            // heading twice, and the caller would take two matches as ambiguous.
            if (compare_folded(name.text, texts[name.position]) != 0) {
                by_folded_name_.push_back(name);
            }
        }
        sort_names<Folded>(by_folded_name_);
    });
    return find<Folded>(by_folded_name_, fragment);
}

}  // namespace tovra::memory::graph::detail
