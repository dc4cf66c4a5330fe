// String literals: plain and bytes literals with their decoded values, f-strings and t-strings
// with their literal text and replacement fields, and implicit concatenations of all of them.
#include "platform/python_syntax/detail/parser_core.hpp"

#include "platform/python_syntax/literal_values.hpp"

namespace tovra::platform::python_syntax::detail {
namespace {

bool starts_formatted(TokenKind kind) noexcept {
    return kind == TokenKind::fstring_start || kind == TokenKind::tstring_start;
}

// The length of `text` without the line continuations (a backslash that is not itself escaped,
// then a line break) at its end.
std::size_t without_trailing_continuations(std::string_view text) noexcept {
    for (;;) {
        std::size_t end = text.size();
        if (end > 0 && text[end - 1] == '\n') {
            --end;
        }
        if (end > 0 && text[end - 1] == '\r') {
            --end;
        }
        std::size_t backslashes = 0;
        while (backslashes < end && text[end - 1 - backslashes] == '\\') {
            ++backslashes;
        }
        if (end == text.size() || backslashes % 2 == 0) {
            return text.size();
        }
        text = text.substr(0, end - 1);
    }
}

// How much of a piece of f-string text Python keeps. Python splits literal text after each
// doubled brace and drops the pieces that decode to nothing; only the last piece can be such a
// piece, made of line continuations alone after a doubled brace.
std::size_t kept_length(std::string_view text) noexcept {
    const std::size_t kept = without_trailing_continuations(text);
    const std::string_view rest = text.substr(0, kept);
    if (kept < text.size() && (rest.ends_with("{{") || rest.ends_with("}}"))) {
        return kept;
    }
    return text.size();
}

}  // namespace

// The text between the quotes of a string token, or the whole text of an f-string middle. A
// string's prefix is its letters r, b and u, each at most once, and its token has a flag for each.
std::string_view Parser::literal_body(const Token& token) const noexcept {
    const std::string_view text = this->text(token);
    if (token.kind != TokenKind::string) {
        return text;
    }
    const std::size_t prefix = (token.has(token_flag::raw) ? 1 : 0) +
                               (token.has(token_flag::bytes) ? 1 : 0) +
                               (token.has(token_flag::unicode_prefix) ? 1 : 0);
    const std::size_t quotes = token.has(token_flag::triple_quoted) ? 3 : 1;
    if (text.size() < prefix + 2 * quotes) {
        return {};
    }
    return text.substr(prefix + quotes, text.size() - prefix - 2 * quotes);
}

void Parser::append_value(const Token& token, std::string& out) {
    if (token.has(token_flag::needs_decoding)) {
        append_string_value(source_, token, out);
    } else {
        out += literal_body(token);
    }
}

// The decoded value of `count` adjacent literal tokens from `first`: a view of the source when
// nothing needs decoding or joining, else a copy in the arena.
std::string_view Parser::joined_value(std::size_t first, std::size_t count) {
    if (count == 1 && !tokens_[first].has(token_flag::needs_decoding)) {
        return literal_body(tokens_[first]);
    }
    text_scratch_.clear();
    for (std::size_t i = first; i < first + count; ++i) {
        append_value(tokens_[i], text_scratch_);
    }
    return arena_.copy_text(text_scratch_);
}

const Expression* Parser::parse_strings() {
    std::size_t count = 0;
    while (cursor_[count].kind == TokenKind::string) {
        ++count;
    }
    if (starts_formatted(cursor_[count].kind)) {
        return parse_formatted_strings();
    }
    const std::uint32_t begin = start();
    const std::size_t first = pos();
    const bool bytes = current().has(token_flag::bytes);
    const auto make_part = [this](const Token& token) {
        auto* part = make<StringPart>({token.start, token.end});
        part->flags = token.flags;
        return part;
    };
    NodeList<StringPart> parts;
    if (count == 1) {
        // A literal alone, the most common: its list of one made in place.
        auto** list = static_cast<const StringPart**>(
            arena_.allocate(sizeof(const StringPart*), alignof(const StringPart*)));
        list[0] = make_part(advance());
        parts = {list, 1};
    } else {
        ListBuilder<StringPart> builder(*this);
        for (std::size_t i = 0; i < count; ++i) {
            if (current().has(token_flag::bytes) != bytes) {
                fail_here("bytes literals cannot be concatenated with string literals");
                return error_expression();
            }
            builder.push(make_part(advance()));
        }
        parts = builder.finish();
    }
    const std::string_view value = joined_value(first, count);
    if (bytes) {
        auto* literal = make<BytesLiteral>(since(begin));
        literal->parts = parts;
        literal->value = value;
        return literal;
    }
    auto* literal = make<StringLiteral>(since(begin));
    literal->parts = parts;
    literal->value = value;
    return literal;
}

// A concatenation that holds at least one f-string or t-string. T-strings concatenate only with
// t-strings.
const Expression* Parser::parse_formatted_strings() {
    const std::uint32_t begin = start();
    ListBuilder<FStringPart> parts(*this);
    bool templates = false;
    bool others = false;
    while (at(TokenKind::string) || starts_formatted(kind())) {
        const std::uint32_t part_begin = start();
        if (at(TokenKind::string)) {
            if (current().has(token_flag::bytes)) {
                fail_here("bytes literals cannot be concatenated with string literals");
                return error_expression();
            }
            auto* part = make<FStringPart>({current().start, current().end});
            part->flags = current().flags;
            part->value = joined_value(pos(), 1);
            advance();
            parts.push(part);
            others = true;
        } else {
            (at(TokenKind::tstring_start) ? templates : others) = true;
            parts.push(parse_formatted_part());
        }
        if (templates && others) {
            fail({part_begin, last_end_},
                 "cannot mix t-string literals with string or bytes literals");
            return error_expression();
        }
    }
    if (templates) {
        auto* string = make<TString>(since(begin));
        string->parts = parts.finish();
        return string;
    }
    auto* string = make<FString>(since(begin));
    string->parts = parts.finish();
    return string;
}

const FStringPart* Parser::parse_formatted_part() {
    const Token& open = advance();
    const bool is_template = open.kind == TokenKind::tstring_start;
    if (is_template) {
        require(VersionedSyntax::template_string, {open.start, open.end});
    }
    auto* part = arena_.make<FStringPart>();
    part->flags = open.flags;
    part->is_formatted = true;
    part->elements =
        parse_fstring_elements(is_template ? TokenKind::tstring_middle : TokenKind::fstring_middle);
    expect(is_template ? TokenKind::tstring_end : TokenKind::fstring_end);
    part->range = since(open.start);
    return part;
}

// Literal text and replacement fields, up to the end of the f-string or of the format spec.
NodeList<FStringElement> Parser::parse_fstring_elements(TokenKind middle) {
    ListBuilder<FStringElement> elements(*this);
    for (;;) {
        if (at(middle)) {
            const std::size_t first = pos();
            const std::uint32_t begin = start();
            while (at(middle)) {
                advance();
            }
            const std::string_view value = joined_value(first, pos() - first);
            if (value.empty()) {
                continue;  // no text, or line continuations alone: nothing for Python
            }
            auto* element = arena_.make<FStringElement>();
            element->value = value;
            element->range = since(begin);
            if (value.size() != element->range.end - begin &&
                !tokens_[first].has(token_flag::raw)) {
                const std::string_view text = source_.substr(begin, last_end_ - begin);
                element->range.end = begin + static_cast<std::uint32_t>(kept_length(text));
            }
            elements.push(element);
        } else if (at(TokenKind::left_brace)) {
            auto* element = arena_.make<FStringElement>();
            element->field = parse_replacement_field(middle);
            element->range = element->field->range;
            elements.push(element);
        } else {
            return elements.finish();
        }
    }
}

// `{expression=!r:format}`: the `=`, the conversion and the format spec are each optional.
const ReplacementField* Parser::parse_replacement_field(TokenKind middle) {
    auto* field = arena_.make<ReplacementField>();
    NestingGuard guard(*this);
    if (guard.exceeded()) {
        field->expression = error_expression();
        return field;
    }
    const Token& open = advance();  // '{'
    if (at(TokenKind::right_brace)) {
        fail_here("a replacement field needs an expression before '}'");
        field->expression = error_expression();
        return field;
    }
    field->expression = parse_star_expressions_or_yield();
    if (at(TokenKind::equal)) {
        require_here(VersionedSyntax::fstring_self_documenting);
        advance();
        field->debug_text = source_.substr(open.end, start() - open.end);
    }
    if (at(TokenKind::exclamation)) {
        parse_conversion(*field);
    }
    if (at(TokenKind::colon)) {
        const Token& colon = advance();
        auto* spec = arena_.make<FormatSpec>();
        spec->elements = parse_fstring_elements(middle);
        spec->range = {colon.end, start()};
        field->format_spec = spec;
    }
    if (!at(TokenKind::right_brace)) {
        fail_here("expected '}' to close the replacement field");
        return field;
    }
    advance();
    field->range = since(open.start);
    return field;
}

// `!s`, `!r` or `!a`, the letter right after the mark.
void Parser::parse_conversion(ReplacementField& field) {
    const Token& mark = advance();
    if (!at(TokenKind::name) || current().start != mark.end) {
        fail_here("a conversion letter (s, r or a) must follow '!' directly");
        return;
    }
    const std::string_view letter = text(current());
    if (letter != "s" && letter != "r" && letter != "a") {
        std::string message = "unknown conversion '!";
        message += letter;
        message += "' (only !s, !r and !a exist)";
        fail_here(std::move(message));
        return;
    }
    field.conversion = letter.front();
    advance();
}

}  // namespace tovra::platform::python_syntax::detail
