/*
 * Turns a flat token list with braces into the brace-free forms it stands for, then cuts each form
 * at its separators into components. Expander works by mutual recursion: expand walks a range and
 * multiplies the forms built so far by the branches of each group, and expand_group expands each
 * branch as a range of its own. Stars are judged only after this expansion, because two of them
 * may first meet when branches are joined. An empty optional carries a refusal up to
 * expand_alternatives, which alone words the error.
 */
#include "platform/glob/alternatives.hpp"

#include <optional>
#include <utility>

#include "platform/glob/pattern_tokens.hpp"

namespace tovra::platform::glob {
namespace {

using Forms = std::vector<std::vector<Token>>;

// Bounds the memory of an expansion: forms times the pattern's token count.
constexpr std::size_t kMaxExpandedTokens = std::size_t{1} << 22;

// Expands braces; the nesting depth is bounded by the tokenizer, so recursion is shallow.
class Expander {
  public:
    explicit Expander(const std::vector<Token>& tokens) : tokens_(tokens) {}

    // The brace-free forms of tokens[begin, end), or nothing when there are too many.
    std::optional<Forms> expand(std::size_t begin, std::size_t end) const {
        // Starts from one empty form, not from none: the empty branch of "{a,}" then still counts
        // as a choice, and combining has something to extend.
        Forms forms(1);
        for (std::size_t at = begin; at < end;) {
            if (tokens_[at].kind != TokenKind::group_open) {
                for (auto& form : forms) {
                    form.push_back(tokens_[at]);
                }
                ++at;
                continue;
            }
            const std::size_t close = matching_close(at);
            auto choices = expand_group(at, close);
            // Checked before combine allocates. Both factors have passed the limit already, so the
            // product is at most 1024 * 1024 and cannot overflow.
            if (!choices || too_many(choices->size() * forms.size())) {
                return std::nullopt;
            }
            forms = combine(forms, *choices);
            at = close + 1;
        }
        return forms;
    }

  private:
    // A single form is exempt from the token bound, being no longer than the pattern. At 1024
    // forms the pattern may have 4096 tokens, as 1024 * 4096 is exactly 1 << 22.
    bool too_many(std::size_t forms) const {
        return forms > kMaxAlternatives ||
               (forms > 1 && forms * tokens_.size() > kMaxExpandedTokens);
    }

    // Has no end check: `open` must be the index of a group_open, and the tokenizer must have
    // refused unbalanced braces.
    std::size_t matching_close(std::size_t open) const {
        std::size_t depth = 0;
        for (std::size_t at = open;; ++at) {
            if (tokens_[at].kind == TokenKind::group_open) {
                ++depth;
            } else if (tokens_[at].kind == TokenKind::group_close && --depth == 0) {
                return at;
            }
        }
    }

    // The branches of the group between `open` and its `close`, each expanded, in order.
    std::optional<Forms> expand_group(std::size_t open, std::size_t close) const {
        Forms choices;
        std::size_t depth = 0;
        std::size_t branch = open + 1;
        // Runs up to and including `close`, so that the closing brace ends the last branch as a
        // comma ends the others. Commas at depth 1 or more belong to inner groups: "{a,{b,c}}" has
        // the branches "a" and "{b,c}", and the recursion makes three forms of them.
        for (std::size_t at = open + 1; at <= close; ++at) {
            const TokenKind kind = tokens_[at].kind;
            if (kind == TokenKind::group_open) {
                ++depth;
                continue;
            }
            if (depth > 0) {
                depth -= kind == TokenKind::group_close ? 1 : 0;
                continue;
            }
            if (kind != TokenKind::group_next && kind != TokenKind::group_close) {
                continue;
            }
            auto forms = expand(branch, at);
            if (!forms || too_many(choices.size() + forms->size())) {
                return std::nullopt;
            }
            for (auto& form : *forms) {
                choices.push_back(std::move(form));
            }
            branch = at + 1;
        }
        return choices;
    }

    // Prefixes vary slowest, which keeps the order of the braces: "{a,b}{c,d}" gives ac, ad, bc,
    // bd.
    static Forms combine(const Forms& prefixes, const Forms& choices) {
        Forms combined;
        combined.reserve(prefixes.size() * choices.size());
        for (const auto& prefix : prefixes) {
            for (const auto& choice : choices) {
                auto& form = combined.emplace_back(prefix);
                form.insert(form.end(), choice.begin(), choice.end());
            }
        }
        return combined;
    }

    const std::vector<Token>& tokens_;
};

bool is_star(const Token& token) {
    return token.kind == TokenKind::star;
}

// One component from its tokens: "**" alone is a globstar; two stars in a row anywhere else are
// refused (nothing).
std::optional<Component> make_component(std::vector<Token> tokens) {
    // Sees joined tokens, not the pattern's text: "{*,a}*" yields a globstar and "a*", while "a**"
    // and "***" fall through to the refusal below.
    if (tokens.size() == 2 && is_star(tokens[0]) && is_star(tokens[1])) {
        return Component{true, {}};
    }
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (is_star(tokens[i - 1]) && is_star(tokens[i])) {
            return std::nullopt;
        }
    }
    return Component{false, std::move(tokens)};
}

std::optional<Alternative> split_components(const std::vector<Token>& form) {
    Alternative alternative;
    std::vector<Token> current;
    // The step at form.size() acts as a closing separator, so even an empty form gives one
    // component, which Glob::matches_in_step needs when it subtracts one from the count. "a/"
    // gives "a" and an empty component.
    for (std::size_t at = 0; at <= form.size(); ++at) {
        if (at < form.size() && form[at].kind != TokenKind::separator) {
            current.push_back(form[at]);
            continue;
        }
        auto component = make_component(std::move(current));
        if (!component) {
            return std::nullopt;
        }
        alternative.has_globstar |= component->globstar;
        alternative.components.push_back(std::move(*component));
        // The vector was moved from, so it is cleared to a known empty state before reuse.
        current.clear();
    }
    return alternative;
}

}  // namespace

result::Result<std::vector<Alternative>, GlobError> expand_alternatives(
    std::string_view pattern, const std::vector<Token>& tokens) {
    auto forms = Expander(tokens).expand(0, tokens.size());
    if (!forms) {
        return result::failure(glob_error(pattern, "alternative groups expand to too many forms"));
    }
    std::vector<Alternative> alternatives;
    alternatives.reserve(forms->size());
    for (const auto& form : *forms) {
        auto alternative = split_components(form);
        if (!alternative) {
            return result::failure(glob_error(pattern, "'**' must be a whole path component"));
        }
        alternatives.push_back(std::move(*alternative));
    }
    return alternatives;
}

}  // namespace tovra::platform::glob
