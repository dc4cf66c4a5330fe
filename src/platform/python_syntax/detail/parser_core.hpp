#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/interruption/interruption.hpp"
#include "platform/python_syntax/arena.hpp"
#include "platform/python_syntax/detail/token_buffer.hpp"
#include "platform/python_syntax/detail/version_gate.hpp"
#include "platform/python_syntax/parser.hpp"
#include "platform/python_syntax/token_models.hpp"
#include "platform/python_syntax/tree_base.hpp"
#include "platform/python_syntax/tree_expressions.hpp"
#include "platform/python_syntax/tree_patterns.hpp"
#include "platform/python_syntax/tree_statements.hpp"

namespace tovra::platform::python_syntax::detail {

// How deep the parser's own recursion may go. Chains (operators, trailers, prefixes, `elif`
// clauses) are read in loops and never recurse; what remains is real nesting: brackets (at most
// 200, the tokenizer's limit), replacement fields, indented blocks (at most 99) and the default
// values of lambda parameters, where this limit is the only one. Each level is a handful of small
// frames.
inline constexpr std::uint32_t kMaxParserNesting = 1000;

template <class T>
class ListBuilder;
class NestingGuard;

// A stack of node pointers that lists are collected on: a push is one comparison and one store,
// the growth out of line.
class PointerStack {
  public:
    PointerStack() = default;
    PointerStack(const PointerStack&) = delete;
    PointerStack& operator=(const PointerStack&) = delete;
    ~PointerStack() { std::free(begin_); }

    std::size_t size() const noexcept { return static_cast<std::size_t>(end_ - begin_); }
    const void* const* data() const noexcept { return begin_; }
    const void* operator[](std::size_t i) const noexcept { return begin_[i]; }
    void push(const void* item) {
        if (end_ == limit_) {
            grow();
        }
        *end_++ = item;
    }
    // Drops the items from `count` on.
    void truncate(std::size_t count) noexcept { end_ = begin_ + count; }

  private:
    void grow();

    const void** begin_ = nullptr;
    const void** end_ = nullptr;
    const void** limit_ = nullptr;
};

// The two stacks on which lists are collected; lists that grow side by side (the positional and
// keyword arguments of a call, the keys and patterns of a mapping pattern) use one each.
enum class ScratchStack : std::uint8_t { main, side };

enum class ParameterRole : std::uint8_t { plain, var_positional, var_keyword };

// A recursive-descent parser over the whole token stream of one source, with a few tokens of
// look-ahead. Two constructs need more (a statement that starts with `match`, and a `with`
// statement that starts with `(`): for those the parser tries one reading and, when it does not
// fit, returns to a checkpoint and reads the other way, so no token is read more than twice.
//
// The first syntax error stops the parse: it is recorded, the cursor jumps to the end marker so
// that every loop ends, and the parse functions return placeholder nodes up to the top.
//
// Chains of any length are read in loops. Recursion past kMaxParserNesting (nesting that the
// tokenizer's bracket and indentation limits do not already bound) is a syntax error at the token
// where it happened.
class Parser {
  public:
    Parser(std::string_view source, Arena& arena, PythonVersion target = kNewestKnownVersion,
           SourcePadding padding = SourcePadding::none);

    const Module* parse_module();
    const Expression* parse_expression_input();

    bool failed() const noexcept { return failed_; }
    const SyntaxError& error() const noexcept { return error_; }
    std::vector<CommentToken> take_comments() { return std::move(comments_); }
    std::vector<LegacyFStringBreak> take_legacy_breaks() { return std::move(legacy_breaks_); }
    std::vector<SyntaxError> take_unsupported_syntax() { return versions_.take_errors(); }

  private:
    template <class T>
    friend class ListBuilder;
    friend class NestingGuard;

    // ---- tokens ----
    const Token& current() const noexcept { return *cursor_; }
    TokenKind kind() const noexcept { return cursor_->kind; }
    TokenKind kind_at(std::size_t ahead) const noexcept {
        // The token after the end marker is another one: the next token is always there.
        if (ahead == 1) {
            return cursor_[1].kind;
        }
        return ahead <= static_cast<std::size_t>(last_ - cursor_) ? cursor_[ahead].kind
                                                                   : TokenKind::end_marker;
    }
    bool at(TokenKind k) const noexcept { return kind() == k; }
    const Token& advance() noexcept {
        const Token& token = *cursor_;
        if (token.kind > TokenKind::dedent) {  // line structure does not end a node
            last_end_ = token.end;
        }
        if (cursor_ != last_) {
            ++cursor_;
        }
        return token;
    }
    // The index of the current token in `tokens_`.
    std::size_t pos() const noexcept { return static_cast<std::size_t>(cursor_ - tokens_.data()); }
    bool accept(TokenKind k) noexcept {
        if (!at(k)) {
            return false;
        }
        advance();
        return true;
    }
    // Consumes a token of kind `k`, or fails.
    bool expect(TokenKind k) {
        if (accept(k)) {
            return true;
        }
        fail_expected(k);
        return false;
    }
    void fail_expected(TokenKind k);
    // Tokens always lie inside the source: no check of their range.
    std::string_view text(const Token& token) const noexcept {
        return {source_.data() + token.start, token.end - token.start};
    }
    bool at_soft_keyword(std::string_view word) const noexcept {
        return at(TokenKind::name) && text(current()) == word;
    }
    // At an assignment expression without parentheses of its own: `name :=`.
    bool at_bare_assignment() const noexcept {
        return at(TokenKind::name) && kind_at(1) == TokenKind::colon_equal;
    }
    std::uint32_t start() const noexcept { return current().start; }
    // Where the operand being read starts: the seed's start while a seed waits.
    std::uint32_t operand_start() const noexcept {
        return seed_ != nullptr ? seed_start_ : start();
    }
    bool can_start_expression(bool starred) const noexcept;

    // ---- errors and checkpoints ----
    void fail(ByteRange where, std::string message);
    // Fails at the current token: with the lexical error when the scan stopped there, else with
    // `message`, or a message about the unexpected token when it is empty.
    void fail_here(std::string message = {});
    std::string unexpected_token_message() const;

    struct Checkpoint {
        std::size_t pos;
        std::uint32_t last_end;
        bool failed;
        std::size_t versions;
    };
    Checkpoint checkpoint() const noexcept { return {pos(), last_end_, failed_, versions_.mark()}; }
    // Returns to a checkpoint, forgetting an error met and the constructs recorded since.
    void restore(const Checkpoint& point) noexcept;

    // ---- node making ----
    template <class T>
    T* make(ByteRange range) {
        T* node = arena_.template make<T>();
        node->range = range;
        return node;
    }
    // From `begin` to the end of the last token read.
    ByteRange since(std::uint32_t begin) const noexcept { return {begin, last_end_}; }
    Identifier identifier(const Token& token) {
        return token.has(token_flag::non_ascii) ? normalized_identifier(token) : text(token);
    }
    Identifier normalized_identifier(const Token& token);
    const Expression* error_expression();
    const Statement* error_statement();
    const Pattern* error_pattern();

    // ---- statements (parser_statements.cpp, parser_imports.cpp) ----
    // Before each statement of the module (the tokens, read first, are looked at more often):
    // once the call that parses is interrupted, the parse fails at once.
    void stop_if_interrupted() {
        if (interruption::requested()) [[unlikely]] {
            stop_interrupted();
        }
    }
    [[gnu::noinline, gnu::cold]] void stop_interrupted();
    void parse_statement(ListBuilder<Statement>& out);
    const Statement* parse_async();
    void parse_simple_statements(ListBuilder<Statement>& out);
    NodeList<Statement> parse_block();
    const Statement* parse_simple_statement();
    const Statement* parse_expression_statement();
    const Statement* parse_assignment(std::uint32_t begin, const Expression* first);
    const Statement* parse_annotated_assignment(std::uint32_t begin, const Expression* target);
    const Statement* parse_augmented_assignment(std::uint32_t begin, const Expression* target,
                                                BinaryOperator op);
    const Statement* parse_return();
    const Statement* parse_raise();
    const Statement* parse_delete();
    const Statement* parse_assert();
    const Statement* parse_global_or_nonlocal();
    const Statement* parse_type_alias();
    Identifier parse_dotted_name();
    const Statement* parse_import();
    const Statement* parse_import_from();
    const Alias* parse_from_alias();

    // ---- compound statements (parser_compound_statements.cpp) ----
    NodeList<Statement> parse_else_block();
    const Statement* parse_if();
    const Statement* parse_while();
    const Statement* parse_for(std::uint32_t begin, bool is_async);
    const Statement* parse_with(std::uint32_t begin, bool is_async);
    NodeList<WithItem> parse_parenthesized_with_items();
    const WithItem* parse_with_item();
    const Statement* parse_try();
    const ExceptHandler* parse_except_handler(bool& is_star);

    // ---- definitions (parser_definitions.cpp) ----
    const Statement* parse_decorated();
    const Statement* parse_function(std::uint32_t begin, NodeList<Decorator> decorators);
    const Statement* parse_class(std::uint32_t begin, NodeList<Decorator> decorators);
    template <class Definition>
    bool parse_definition_head(Definition& definition);
    NodeList<TypeParameter> parse_type_parameters();
    const TypeParameter* parse_type_parameter();
    const Parameters* parse_parameters(TokenKind closing, bool annotations);
    const Parameter* parse_parameter(bool annotations, ParameterRole role);

    // ---- match statements and patterns (parser_patterns.cpp) ----
    bool at_match_statement();
    const Expression* parse_match_subject();
    const Statement* parse_match();
    const MatchCase* parse_match_case();
    const Pattern* parse_case_patterns();
    const Pattern* finish_sequence(std::uint32_t begin, ListBuilder<Pattern>& patterns);
    const Pattern* parse_maybe_star_pattern();
    Identifier parse_capture_name(bool allow_wildcard);
    const Pattern* parse_pattern();
    const Pattern* parse_or_pattern();
    const Pattern* parse_closed_pattern();
    const Pattern* value_pattern(std::uint32_t begin, const Expression* value);
    const Pattern* parse_name_pattern();
    const Expression* parse_pattern_value_name();
    const Expression* parse_pattern_literal();
    const Expression* parse_signed_number();
    const Pattern* parse_group_or_sequence_pattern();
    const Pattern* parse_mapping_pattern();
    const Expression* parse_mapping_key_literal();
    const Pattern* parse_class_pattern(std::uint32_t begin, const Expression* cls);

    // ---- expressions (parser_expressions.cpp) ----
    // `bare_starred`: the construct a starred element of this list is (for a `return` value...).
    const Expression* parse_star_expressions(
        std::optional<VersionedSyntax> bare_starred = std::nullopt);
    const Expression* parse_star_expressions_or_yield();
    const Expression* parse_tuple_rest(std::uint32_t begin, const Expression* first,
                                       const Expression* (Parser::*item)());
    const Expression* finish_tuple(ByteRange range, ListBuilder<Expression>& elements,
                                   bool parenthesized);
    const Expression* parse_star_expression();
    const Expression* parse_star_named_expression();
    const Expression* parse_starred();
    const Expression* parse_named_expression();
    // The rarer paths of the functions above and below, out of line so that the common paths
    // save no registers.
    [[gnu::noinline]] const Expression* parse_bare_named_expression();
    [[gnu::noinline]] void fail_named_target(const Expression* target);
    const Expression* parse_expression();
    [[gnu::noinline]] const Expression* parse_expression_chain();
    Expression* parse_lambda_head();
    const Expression* close_open_nodes(std::size_t outer, const Expression* last) {
        // Most often none is open: no call for that.
        return open_nodes_.size() == outer ? last : close_held_nodes(outer, last);
    }
    const Expression* close_held_nodes(std::size_t outer, const Expression* last);
    const Expression* parse_disjunction();
    [[gnu::noinline]] const Expression* parse_seeded_disjunction();
    [[gnu::noinline]] const Expression* parse_disjunction_chain();
    const Expression* parse_conjunction();
    template <TokenKind keyword, BooleanOperator op, const Expression* (Parser::*operand)()>
    const Expression* parse_bool_operation();
    const Expression* parse_inversion();
    std::optional<std::pair<CompareOperator, int>> comparison_operator() const noexcept;
    const Expression* parse_comparison();
    const Expression* parse_bitwise_or();
    const Expression* parse_binary(int min_precedence);
    const Expression* parse_factor();
    const Expression* parse_await();
    const Expression* parse_yield();

    // ---- primaries and displays (parser_primaries.cpp, parser_displays.cpp) ----
    const Expression* parse_primary();
    const Expression* parse_atom();
    const Expression* parse_name();
    const Expression* parse_attribute(std::uint32_t begin, const Expression* value);
    const Expression* parse_number();
    const Expression* parse_call(std::uint32_t begin, const Expression* func);
    CallArguments parse_call_arguments();
    const Expression* parse_starred_argument();
    const Expression* parse_bare_generator(std::uint32_t begin, const Expression* element);
    const Expression* parse_subscript(std::uint32_t begin, const Expression* value);
    const Expression* parse_slice();
    const Expression* parse_parenthesized();
    const Expression* parse_list_display();
    const Expression* parse_brace_display();
    const Expression* parse_dict_rest(std::uint32_t begin, const DictItem* first);
    const Expression* parse_set_rest(std::uint32_t begin, const Expression* first);
    template <class T>
    const Expression* parse_element_comprehension(std::uint32_t begin, const Expression* element,
                                                  TokenKind closing);
    NodeList<Comprehension> parse_comprehension_clauses();

    // ---- strings (parser_strings.cpp) ----
    std::string_view literal_body(const Token& token) const noexcept;
    void append_value(const Token& token, std::string& out);
    std::string_view joined_value(std::size_t first, std::size_t count);
    const Expression* parse_strings();
    const Expression* parse_formatted_strings();
    const FStringPart* parse_formatted_part();
    NodeList<FStringElement> parse_fstring_elements(TokenKind middle);
    const ReplacementField* parse_replacement_field(TokenKind middle);
    void parse_conversion(ReplacementField& field);

    // ---- version requirements (parser_versions.cpp) ----
    void require(VersionedSyntax syntax, ByteRange where) { versions_.require(syntax, where); }
    // At the current token.
    void require_here(VersionedSyntax syntax);
    // Before an element of a set or a subscript: an assignment expression without parentheses.
    void require_for_bare_assignment(VersionedSyntax syntax);
    // At the first token after `@`: whether the decorator is a dotted name with at most one call.
    bool at_dotted_decorator() const noexcept;
    void require_for_parenthesized_with(std::uint32_t open, NodeList<WithItem> items);

    // ---- targets (parser_targets.cpp) ----
    const Expression* parse_target_list();
    const Expression* parse_single_target();
    bool set_store(const Expression* target);
    bool set_delete(const Expression* target);
    bool set_context(const Expression* target, ExpressionContext context);
    std::string_view describe(const Expression* expression) const noexcept;

    std::string_view source_;
    Arena& arena_;
    TokenBuffer tokens_;  // ends with the end marker, and a copy of it
    std::size_t end_pos_ = 0;    // the position of that end marker
    std::vector<CommentToken> comments_;
    std::vector<LegacyFStringBreak> legacy_breaks_;
    SyntaxError lexical_error_;  // when the scan stopped at an error token
    const Token* cursor_ = nullptr;  // the current token
    const Token* last_ = nullptr;    // the end marker
    std::uint32_t last_end_ = 0;  // the end of the last token read, line breaks not counted
    std::uint32_t nesting_ = 0;

    bool failed_ = false;
    SyntaxError error_;

    VersionGate versions_;
    std::optional<VersionedSyntax> bare_starred_;  // see parse_star_expressions
    // A primary already read that the descent from parse_disjunction to parse_factor takes as its
    // first operand (see parse_disjunction); the levels on the way start where it starts.
    const Expression* seed_ = nullptr;
    // Where the seed's first token starts: before the node's own range when it is parenthesized.
    std::uint32_t seed_start_ = 0;

    // Lists under construction, innermost last; each ListBuilder owns a tail of one of these.
    PointerStack scratch_;
    PointerStack side_scratch_;
    // Nodes of chains being read (see parse_expression, parse_inversion and parse_factor), each
    // still waiting for its last child; innermost last.
    std::vector<Expression*> open_nodes_;
    std::vector<CompareOperator> operator_scratch_;
    std::vector<Identifier> identifier_scratch_;
    std::string text_scratch_;

    Expression* error_expression_ = nullptr;
    Statement* error_statement_ = nullptr;
    Pattern* error_pattern_ = nullptr;
};

// Collects one list of nodes on the parser's scratch stack and copies it into the arena. Lists
// nest (an argument list inside an element of another list): each builder owns the tail it
// pushed, and an inner list is always finished before its outer list grows again.
template <class T>
class ListBuilder {
  public:
    explicit ListBuilder(Parser& parser, ScratchStack stack = ScratchStack::main)
        : arena_(parser.arena_),
          items_(stack == ScratchStack::main ? parser.scratch_ : parser.side_scratch_),
          begin_(items_.size()) {}
    // A list abandoned on an error path gives its tail back; a finished one already did.
    ~ListBuilder() {
        if (!finished_) {
            items_.truncate(begin_);
        }
    }
    ListBuilder(const ListBuilder&) = delete;
    ListBuilder& operator=(const ListBuilder&) = delete;

    void push(const T* item) { items_.push(item); }
    std::size_t size() const noexcept { return items_.size() - begin_; }
    bool empty() const noexcept { return size() == 0; }
    const T* operator[](std::size_t i) const noexcept {
        return static_cast<const T*>(items_[begin_ + i]);
    }
    const T* back() const noexcept { return (*this)[size() - 1]; }

    NodeList<T> finish() {
        const std::size_t count = size();
        finished_ = true;
        if (count == 0) {
            return {};
        }
        auto** items = static_cast<const T**>(
            arena_.allocate(count * sizeof(const T*), alignof(const T*)));
        const void* const* from = items_.data() + begin_;
        // Most lists are short: pairs copied in a loop, not a call to memcpy.
        std::size_t i = 0;
        for (; i + 2 <= count; i += 2) {
            items[i] = static_cast<const T*>(from[i]);
            items[i + 1] = static_cast<const T*>(from[i + 1]);
        }
        if (i < count) {
            items[i] = static_cast<const T*>(from[i]);
        }
        items_.truncate(begin_);
        return {items, count};
    }

  private:
    Arena& arena_;
    PointerStack& items_;
    std::size_t begin_;
    bool finished_ = false;
};

// The same for plain values (identifiers, comparison operators) on a stack of their own.
template <class T>
class ValueListBuilder {
  public:
    ValueListBuilder(Arena& arena, std::vector<T>& stack)
        : arena_(arena), items_(stack), begin_(stack.size()) {}
    ~ValueListBuilder() {
        if (!finished_) {
            items_.resize(begin_);
        }
    }
    ValueListBuilder(const ValueListBuilder&) = delete;
    ValueListBuilder& operator=(const ValueListBuilder&) = delete;

    void push(T value) { items_.push_back(value); }
    std::span<const T> finish() {
        auto result =
            arena_.copy(std::span<const T>(items_.data() + begin_, items_.size() - begin_));
        items_.resize(begin_);
        finished_ = true;
        return result;
    }

  private:
    Arena& arena_;
    std::vector<T>& items_;
    std::size_t begin_;
    bool finished_ = false;
};

// Counts one level of the parser's recursion; past the limit the parse fails.
class NestingGuard {
  public:
    explicit NestingGuard(Parser& parser) : parser_(parser) {
        if (++parser_.nesting_ > kMaxParserNesting) {
            exceeded_ = true;
            report(parser_);
        }
    }
    ~NestingGuard() { --parser_.nesting_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool exceeded() const noexcept { return exceeded_; }

  private:
    static void report(Parser& parser);

    Parser& parser_;
    bool exceeded_ = false;
};

}  // namespace tovra::platform::python_syntax::detail
