#include "native/cache/detail/records/collection_spans.hpp"

#include <array>

#include "platform/json/raw_strings.hpp"
#include "platform/json/reader.hpp"

namespace tovra::native::cache::detail::records {
namespace {

// The frame of a collection document around the contributions of its list.
constexpr std::string_view kCollectionHead = R"({"kind":"collection","payload":{"contributions":[)";
constexpr std::string_view kCollectionTail = R"(]},"schema_version":4})";
// Contributions nest four levels deep (lists of findings of text and integer members).
constexpr std::size_t kDeepestContribution = 16;
constexpr std::size_t kNowhere = std::string_view::npos;

// Walks the list of contributions, one contribution at a time.
class ContributionScanner {
  public:
    explicit ContributionScanner(std::string_view list) : list_(list) {}

    // The contribution that begins at `begin`: where it ends (after its closing brace), its path
    // decoded into `path`; nothing when it is not a contribution as contribution_spans expects.
    std::size_t contribution(std::size_t begin, std::string& path) const {
        if (begin >= list_.size() || list_[begin] != '{') {
            return kNowhere;
        }
        std::array<Level, kDeepestContribution> levels{};
        std::size_t depth = 0;
        bool found_path = false;
        std::size_t at = begin;
        while (at < list_.size()) {
            const char c = list_[at];
            if (c == '{' || c == '[') {
                if (depth == levels.size()) {
                    return kNowhere;
                }
                levels[depth++] = Level{c == '{', false, {}};
                ++at;
            } else if (c == '}' || c == ']') {
                if (depth == 0 || levels[depth - 1].object != (c == '}')) {
                    return kNowhere;
                }
                ++at;
                if (--depth == 0) {
                    return found_path ? at : kNowhere;
                }
            } else if (c == '"') {
                const std::size_t close = string_end(at);
                if (close == kNowhere) {
                    return kNowhere;
                }
                const std::string_view raw = list_.substr(at + 1, close - at - 1);
                at = close + 1;
                if (at < list_.size() && list_[at] == ':') {
                    // A member name: the level is an object (depth > 0 here, as the walk began
                    // with a brace), its names ascending.
                    Level& level = levels[depth - 1];
                    if (!level.object || raw.find('\\') != kNowhere ||
                        (level.named && !(level.last_name < raw))) {
                        return kNowhere;
                    }
                    level.named = true;
                    level.last_name = raw;
                    ++at;
                    if (depth == 1 && raw == "path") {
                        at = path_value(at, path);
                        if (at == kNowhere) {
                            return kNowhere;
                        }
                        found_path = true;
                    }
                }
            } else {
                ++at;
            }
        }
        return kNowhere;
    }

  private:
    struct Level {
        bool object = false;
        bool named = false;  // a member name was met
        std::string_view last_name;
    };

    // The position of the closing quote of the string that opens at `open`, or nowhere.
    std::size_t string_end(std::size_t open) const {
        const std::size_t quote = platform::json::closing_quote(list_, open + 1);
        return quote == list_.size() ? kNowhere : quote;
    }

    // The text value at `at` decoded into `path`; where it ends, or nowhere.
    std::size_t path_value(std::size_t at, std::string& path) const {
        if (at >= list_.size() || list_[at] != '"') {
            return kNowhere;
        }
        const std::size_t close = string_end(at);
        if (close == kNowhere) {
            return kNowhere;
        }
        auto value = platform::json::read(list_.substr(at, close + 1 - at));
        const std::string* text = value ? value.value().as_str() : nullptr;
        if (text == nullptr) {
            return kNowhere;
        }
        path = *text;
        return close + 1;
    }

    std::string_view list_;
};

}  // namespace

std::optional<std::vector<ContributionSpan>> contribution_spans(std::string_view document) {
    if (document.size() < kCollectionHead.size() + kCollectionTail.size() ||
        !document.starts_with(kCollectionHead) || !document.ends_with(kCollectionTail)) {
        return std::nullopt;
    }
    // The list's elements, without its brackets.
    const std::string_view list = document.substr(
        kCollectionHead.size(), document.size() - kCollectionHead.size() - kCollectionTail.size());
    const ContributionScanner scanner(list);
    std::vector<ContributionSpan> spans;
    if (list.empty()) {
        return spans;
    }
    // Contributions separated by commas, each comma followed by one.
    for (std::size_t at = 0;; ++at) {
        ContributionSpan span;
        const std::size_t end = scanner.contribution(at, span.path);
        if (end == kNowhere) {
            return std::nullopt;
        }
        span.text = list.substr(at, end - at);
        spans.push_back(std::move(span));
        at = end;
        if (at == list.size()) {
            return spans;
        }
        if (list[at] != ',') {
            return std::nullopt;
        }
    }
}

}  // namespace tovra::native::cache::detail::records
