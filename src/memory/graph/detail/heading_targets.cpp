#include "memory/graph/detail/heading_targets.hpp"

namespace tovra::memory::graph::detail {
namespace {

using Positions = std::vector<std::size_t>;

template <class Map>
std::span<const std::size_t> find(const Map& positions, std::string_view key) {
    const auto found = positions.find(typename Map::key_type(key));
    if (found == positions.end()) {
        return {};
    }
    return found->second;
}

// The section each heading opens, by heading position; sections follow their headings'
// order.
std::vector<std::optional<std::uint64_t>> opened_sections(
    const markdown::ParsedMarkdown& document) {
    std::unordered_map<std::uint64_t, std::uint64_t> by_heading;
    for (const markdown::MarkdownSection& section : document.sections) {
        by_heading.emplace(section.heading_ordinal, section.ordinal);
    }
    std::vector<std::optional<std::uint64_t>> sections;
    sections.reserve(document.headings.size());
    for (const markdown::MarkdownHeading& heading : document.headings) {
        const auto found = by_heading.find(heading.ordinal);
        sections.push_back(found == by_heading.end() ? std::nullopt : std::optional(found->second));
    }
    return sections;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

HeadingTargets::HeadingTargets(const markdown::ParsedMarkdown& document)
    : sections_(opened_sections(document)) {
    for (std::size_t i = 0; i < document.headings.size(); ++i) {
        const markdown::MarkdownHeading& heading = document.headings[i];
        by_text_[heading.text].push_back(i);
        by_slug_[heading.slug].push_back(i);
        std::string folded_text = ascii_lower(heading.text);
        std::string folded_slug = ascii_lower(heading.slug);
        if (folded_slug != folded_text) {
            by_folded_name_[std::move(folded_slug)].push_back(i);
        }
        by_folded_name_[std::move(folded_text)].push_back(i);
    }
}

std::span<const std::size_t> HeadingTargets::resolve(std::string_view fragment) const {
    if (const auto found = find(by_text_, fragment); !found.empty()) {
        return found;
    }
    if (const auto found = find(by_slug_, fragment); !found.empty()) {
        return found;
    }
    return find(by_folded_name_, ascii_lower(fragment));
}

}  // namespace tovra::memory::graph::detail
