#include "native/rules/naming/fnmatchcase.hpp"

#include "platform/text/utf8.hpp"

namespace tovra::native::rules::naming {
namespace {

using detail::GlobToken;

// Whether the token matches the character by itself (a star matches any run, tested apart).
bool matches_one(const GlobToken& token, char32_t c) {
    switch (token.kind) {
        case GlobToken::Kind::any_one:
            return true;
        case GlobToken::Kind::literal:
            return token.literal == c;
        case GlobToken::Kind::character_class:
            return token.character_class.matches(c);
        case GlobToken::Kind::star:
            break;
    }
    return false;
}

}  // namespace

std::u32string scalar_values(std::string_view text) {
    std::u32string values;
    values.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = platform::text::decode_code_point(text, at);
        values.push_back(decoded.value);
        at += decoded.length;
    }
    return values;
}

CompiledGlob::CompiledGlob(std::string_view pattern)
    : tokens_(detail::glob_tokens(scalar_values(pattern))) {
    // An ASCII character decodes from its own byte only, so a name matching the pattern starts
    // with these bytes.
    for (const GlobToken& token : tokens_) {
        if (token.kind != GlobToken::Kind::literal || token.literal >= 0x80) {
            break;
        }
        ascii_prefix_.push_back(static_cast<char>(token.literal));
    }
}

bool CompiledGlob::matches(std::u32string_view name) const {
    // matched[i]: the tokens so far match the first i characters of the name. Each token turns
    // the row in place: a star forwards (a cell reads the new cell before it), any other token
    // backwards (a cell reads the old cell before it).
    std::vector<char> matched(name.size() + 1, 0);
    matched[0] = 1;
    for (const GlobToken& token : tokens_) {
        bool any = false;
        if (token.kind == GlobToken::Kind::star) {
            for (std::size_t i = 1; i <= name.size(); ++i) {
                matched[i] = static_cast<char>(matched[i] || matched[i - 1]);
            }
            any = true;  // a star keeps every cell that was true
        } else {
            for (std::size_t i = name.size(); i > 0; --i) {
                matched[i] = static_cast<char>(matched[i - 1] && matches_one(token, name[i - 1]));
                any = any || matched[i];
            }
            matched[0] = 0;
        }
        if (!any) {
            return false;  // no prefix of the name matches: neither will the rest of the tokens
        }
    }
    return matched[name.size()] != 0;
}

bool fnmatchcase(std::string_view name, std::string_view pattern) {
    return CompiledGlob(pattern).matches(scalar_values(name));
}

}  // namespace tovra::native::rules::naming
