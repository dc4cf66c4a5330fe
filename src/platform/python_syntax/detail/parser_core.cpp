/*
 * Prepares the token list for the parser and holds its error handling and entry points. The
 * constructor tokenizes the whole source first; parsing then moves a cursor over the finished
 * tokens. The first failure is recorded and sends the cursor to the end marker, so the parsing
 * functions run out by themselves, without exceptions. A checkpoint can undo such a failure when a
 * second reading is to be tried.
 */
#include "platform/python_syntax/detail/parser_core.hpp"

#include <cstdlib>
#include <new>
#include <utility>

#include "platform/python_syntax/literal_values.hpp"
#include "platform/python_syntax/detail/tokenizer_state.hpp"

namespace tovra::platform::python_syntax::detail {

Parser::Parser(std::string_view source, Arena& arena, PythonVersion target,
               SourcePadding padding)
    : source_(source), arena_(arena), versions_(target) {
    TokenizerState tokenizer(source, padding);
    tokens_ = tokenizer.read_all();
    // A copy, because the push_back() below may move the tokens. The lexical error is only stored
    // here; fail_here() reports it once the parser reaches the error token, so a syntax error
    // earlier in the source comes first.
    if (const Token token = tokens_.back(); token.kind == TokenKind::error) {
        // The error's range, kept inside the source whatever the scan reported.
        const LexicalError& error = tokenizer.error;
        const auto size = static_cast<std::uint32_t>(source.size());
        const std::uint32_t end = std::min(error.end, size);
        // With a source of 5 bytes, a range of 6 to 8 becomes 5 to 5.
        lexical_error_ = SyntaxError{{std::min(error.start, end), end}, error.message};
        // The end marker that the parser jumps to once it has failed.
        tokens_.push_back(Token{TokenKind::end_marker, 0, token.end, token.end});
    }
    end_pos_ = tokens_.size() - 1;
    // A second end marker after the first, which the cursor never passes: the token after the
    // current one can be looked at without a check.
    const Token end_marker = tokens_[end_pos_];
    tokens_.push_back(end_marker);
    // Raw pointers into tokens_, so they are taken after the last push_back(); growing the vector
    // later would leave them dangling.
    cursor_ = tokens_.data();
    last_ = tokens_.data() + end_pos_;
    comments_ = std::move(tokenizer.comments);
    legacy_breaks_ = std::move(tokenizer.legacy_breaks);
    versions_.require_legacy_fstrings(legacy_breaks_);
}

void Parser::fail_expected(TokenKind k) {
    std::string message = "expected '";
    message += token_kind_text(k);
    message += "'";
    if (k == TokenKind::name) {
        message = "expected a name";
    } else if (k == TokenKind::newline) {
        // An empty message makes fail_here() describe the token found instead.
        message = {};
    } else if (k == TokenKind::indent) {
        message = "expected an indented block";
    }
    fail_here(std::move(message));
}

void Parser::fail(ByteRange where, std::string message) {
    // Only the first error counts: later ones merely follow from the jump to the end marker.
    if (failed_) {
        return;
    }
    failed_ = true;
    error_ = SyntaxError{where, std::move(message)};
    cursor_ = last_;
}

void Parser::fail_here(std::string message) {
    const Token& token = current();
    if (token.kind == TokenKind::error) {
        fail(lexical_error_.range, lexical_error_.message);
        return;
    }
    if (message.empty()) {
        message = unexpected_token_message();
    }
    fail({token.start, token.end}, std::move(message));
}

std::string Parser::unexpected_token_message() const {
    switch (kind()) {
        case TokenKind::indent:
            return "unexpected indent";
        case TokenKind::dedent:
            return "unexpected unindent";
        case TokenKind::end_marker:
            return "unexpected end of input";
        default:
            return "invalid syntax";
    }
}

void Parser::restore(const Checkpoint& point) noexcept {
    if (point.failed) {
        return;  // an error met before the checkpoint stands
    }
    // Nodes made since the checkpoint stay in the arena; only the cursor, the version requirements
    // and the error go back.
    cursor_ = tokens_.data() + point.pos;
    last_end_ = point.last_end;
    versions_.rewind(point.versions);
    failed_ = false;
    error_ = {};
}

Identifier Parser::normalized_identifier(const Token& token) {
    return arena_.copy_text(normalized_name(source_, token));
}

// Made on the first call and shared by later ones, so repeated failures take one node from the
// arena. error_statement() and error_pattern() work the same way.
const Expression* Parser::error_expression() {
    if (error_expression_ == nullptr) {
        error_expression_ = arena_.make<Name>();
    }
    return error_expression_;
}

const Statement* Parser::error_statement() {
    if (error_statement_ == nullptr) {
        error_statement_ = arena_.make<Pass>();
    }
    return error_statement_;
}

const Pattern* Parser::error_pattern() {
    if (error_pattern_ == nullptr) {
        error_pattern_ = arena_.make<MatchAs>();
    }
    return error_pattern_;
}

void PointerStack::grow() {
    const std::size_t used = size();
    // Starts at 64 slots and doubles from there: 64 in use gives 128.
    const std::size_t wanted = used < 32 ? 64 : used * 2;
    auto* grown = static_cast<const void**>(std::realloc(begin_, wanted * sizeof(const void*)));
    // When realloc() fails, the old block is still valid and still held by begin_, so nothing is
    // assigned before this check.
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    begin_ = grown;
    end_ = grown + used;
    limit_ = grown + wanted;
}

void NestingGuard::report(Parser& parser) {
    parser.fail_here("source is nested too deeply");
}

// ---- entry points ----------------------------------------------------------------------------

const Module* Parser::parse_module() {
    auto* module = arena_.make<Module>();
    ListBuilder<Statement> body(*this);
    while (!at(TokenKind::end_marker)) {
        stop_if_interrupted();
        parse_statement(body);
    }
    module->body = body.finish();
    return module;
}

// Reads one expression, or a tuple without parentheses such as `a, b`, that must fill the whole
// input. Unlike parse_module(), it returns null on failure.
const Expression* Parser::parse_expression_input() {
    if (at(TokenKind::indent)) {
        fail_here();
        return nullptr;
    }
    const std::uint32_t begin = start();
    const Expression* result = parse_expression();
    if (at(TokenKind::comma)) {
        result = parse_tuple_rest(begin, result, &Parser::parse_expression);
    }
    // The tokenizer ends the last line with a newline token even if the source has none, so at
    // least that one has to be skipped before the end marker.
    while (accept(TokenKind::newline)) {
    }
    if (!at(TokenKind::end_marker)) {
        fail_here();
    }
    return failed_ ? nullptr : result;
}

}  // namespace tovra::platform::python_syntax::detail
