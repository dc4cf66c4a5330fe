#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/python_syntax/arena.hpp"
#include "platform/python_syntax/token_models.hpp"
#include "platform/python_syntax/tree_base.hpp"
#include "platform/python_syntax/tree_expressions.hpp"
#include "platform/python_syntax/tree_statements.hpp"
#include "platform/python_syntax/version_requirements.hpp"

// The Python parser: source text in, syntax tree out. Module mode reads a whole file, expression
// mode a single expression (what Python's `ast.parse(source, mode="eval")` reads). The grammar is
// Python's up to 3.14, whatever version the code is meant for, and the tree never depends on the
// version. For a target version the parse also lists the constructs that the target does not
// accept as unsupported-syntax errors (see version_requirements.hpp).
//
// Parsing stops at the first syntax error (lexical errors included). A result with an error has
// no tree beyond an empty module (or no expression); its comments are those seen up to the error.
// Every unsupported construct that starts before that error is on record, so the earliest error
// of either kind is always among those reported.
//
// The parser holds no global state: any number of parses may run at once on different threads.
// Chains of any length (`a + b + ...`, `x.f().g()...`, `elif` clauses, unary operators,
// conditional expressions, lambdas) are read in loops. Its recursion follows real nesting only,
// bounded by the nesting limits (brackets, indentation, and a bound on the rest), which
// over-deep sources hit as ordinary syntax errors at the place of the excess, so it needs well
// under 1 MiB of stack.
namespace tovra::platform::python_syntax {

// A syntax error: the byte range it concerns and its message.
struct SyntaxError {
    ByteRange range;
    std::string message;

    friend bool operator==(const SyntaxError&, const SyntaxError&) = default;
};

// What every parse returns besides its tree. Owns the tree's arena and its own copy of the
// source, so the tree stays valid as long as the result lives, whatever happens to the text that
// was parsed.
class ParseResult {
  public:
    ParseResult(ParseResult&&) noexcept;
    ParseResult& operator=(ParseResult&&) noexcept;
    ~ParseResult();

    // The parsed text (the result's own copy).
    std::string_view source() const noexcept;
    // The comments of the source, in order.
    std::span<const CommentToken> comments() const noexcept;
    // Empty when the source parsed; otherwise the one error that stopped the parse.
    std::span<const SyntaxError> syntax_errors() const noexcept;
    // The f-string constructs that Python versions before 3.12 refuse, in source order.
    std::span<const LegacyFStringBreak> legacy_fstring_breaks() const noexcept;
    // The constructs that the target version does not accept: for each kind of construct (they
    // share one message), its earliest occurrence, in the order they were recognised.
    std::span<const SyntaxError> unsupported_syntax_errors() const noexcept;

    // Whether the source parsed and the target version accepts it.
    bool ok() const noexcept {
        return syntax_errors().empty() && unsupported_syntax_errors().empty();
    }

  protected:
    struct Storage;
    enum class Mode { module, expression };
    explicit ParseResult(std::unique_ptr<Storage> storage);
    // Parses a copy of `source` kept in the new storage.
    static std::unique_ptr<Storage> run(std::string_view source, Mode mode, PythonVersion target);
    std::unique_ptr<Storage> storage_;
};

class ParsedModule : public ParseResult {
  public:
    const Module& module() const noexcept;

  private:
    friend ParsedModule parse_module(std::string_view source, PythonVersion target);
    using ParseResult::ParseResult;
};

class ParsedExpression : public ParseResult {
  public:
    // Null when the source did not parse.
    const Expression* expression() const noexcept;

  private:
    friend ParsedExpression parse_expression(std::string_view source, PythonVersion target);
    using ParseResult::ParseResult;
};

// Parses a whole module for `target`. Sources of 4 GiB or more are refused with a syntax error.
ParsedModule parse_module(std::string_view source, PythonVersion target = kNewestKnownVersion);

// Parses one expression, optionally surrounded by blank lines and comments.
ParsedExpression parse_expression(std::string_view source,
                                  PythonVersion target = kNewestKnownVersion);

}  // namespace tovra::platform::python_syntax
