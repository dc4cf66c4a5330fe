#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tovra::platform::commonmark::detail {

// The normalised form of a link or footnote label, the key labels are compared by: surrounding
// whitespace removed, inner runs of whitespace (line endings included) made one space, and
// Unicode case folding.
std::string normalize_label(std::string_view label);

struct LinkDefinition {
    std::string_view destination;
    std::string_view title;
};

// The link reference definitions and footnote labels of one document, by normalised label.
// The first definition of a label wins.
class Definitions {
  public:
    void clear() {
        links_.clear();
        footnotes_.clear();
    }

    void add_link(std::string key, LinkDefinition definition);
    const LinkDefinition* find_link(std::string_view label) const;
    bool has_links() const { return !links_.empty(); }

    void add_footnote(std::string key);
    bool has_footnote(std::string_view label) const;

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const {
            return std::hash<std::string_view>{}(key);
        }
    };
    std::unordered_map<std::string, LinkDefinition, Hash, std::equal_to<>> links_;
    std::unordered_set<std::string, Hash, std::equal_to<>> footnotes_;
};

}  // namespace tovra::platform::commonmark::detail
