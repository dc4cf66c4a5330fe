#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/python_syntax/token_types.hpp"
#include "platform/python_syntax/tree_base.hpp"

// Expressions of the syntax tree. An expression's range covers its own tokens and never its own
// grouping parentheses (`(a)` is the name `a`), but a node's range runs from its first to its last
// token, so it includes parentheses around children at its edges (`(a).b` starts at `(`). Tuples
// and generator expressions written with parentheses include them.
namespace tovra::platform::python_syntax {

enum class ExpressionKind : std::uint8_t {
    BoolOp,
    NamedExpr,
    BinOp,
    UnaryOp,
    Lambda,
    IfExp,
    Dict,
    Set,
    ListComp,
    SetComp,
    DictComp,
    GeneratorExp,
    Await,
    Yield,
    YieldFrom,
    Compare,
    Call,
    FString,  // an f-string, or an implicit concatenation holding one (Python's JoinedStr)
    TString,  // a t-string or a concatenation of t-strings (Python's TemplateStr)
    StringLiteral,
    BytesLiteral,
    NumberLiteral,
    BooleanLiteral,
    NoneLiteral,
    EllipsisLiteral,
    Attribute,
    Subscript,
    Starred,
    Name,
    List,
    Tuple,
    Slice,
};

using Expression = Node<ExpressionKind>;
template <ExpressionKind K>
using ExpressionOf = NodeOf<Expression, K>;

struct Parameters;

// One `for ... in ... if ...` clause of a comprehension.
struct Comprehension {
    const Expression* target = nullptr;
    const Expression* iter = nullptr;
    NodeList<Expression> ifs;
    bool is_async = false;
};

// One keyword argument of a call or class definition: `name=value`, or `**value` (no name).
struct Keyword {
    ByteRange range;
    Identifier arg;  // empty for `**value`
    const Expression* value = nullptr;

    bool is_unpacking() const noexcept { return arg.empty(); }
};

// The argument list of a call or class definition.
struct CallArguments {
    ByteRange range;                  // from `(` to `)`, both included
    NodeList<Expression> positional;  // positional and `*` arguments, in order
    NodeList<Keyword> keywords;       // `name=value` and `**value`, in order
};

// One entry of a dict display: `key: value`, or `**value` (no key).
struct DictItem {
    const Expression* key = nullptr;
    const Expression* value = nullptr;
};

struct BoolOp : ExpressionOf<ExpressionKind::BoolOp> {
    BooleanOperator op = BooleanOperator::logical_and;
    NodeList<Expression> values;  // two or more; `a and b and c` is one node
};

struct NamedExpr : ExpressionOf<ExpressionKind::NamedExpr> {
    const Expression* target = nullptr;
    const Expression* value = nullptr;
};

struct BinOp : ExpressionOf<ExpressionKind::BinOp> {
    const Expression* left = nullptr;
    BinaryOperator op = BinaryOperator::add;
    const Expression* right = nullptr;
};

struct UnaryOp : ExpressionOf<ExpressionKind::UnaryOp> {
    UnaryOperator op = UnaryOperator::invert;
    const Expression* operand = nullptr;
};

struct Lambda : ExpressionOf<ExpressionKind::Lambda> {
    const Parameters* parameters = nullptr;  // null when written without parameters
    const Expression* body = nullptr;
};

struct IfExp : ExpressionOf<ExpressionKind::IfExp> {
    const Expression* test = nullptr;
    const Expression* body = nullptr;
    const Expression* orelse = nullptr;
};

struct Dict : ExpressionOf<ExpressionKind::Dict> {
    NodeList<DictItem> items;
};

struct Set : ExpressionOf<ExpressionKind::Set> {
    NodeList<Expression> elements;
};

// List, set and generator comprehensions share their shape.
template <ExpressionKind K>
struct ElementComprehension : ExpressionOf<K> {
    const Expression* element = nullptr;
    NodeList<Comprehension> generators;
};
using ListComp = ElementComprehension<ExpressionKind::ListComp>;
using SetComp = ElementComprehension<ExpressionKind::SetComp>;

struct GeneratorExp : ElementComprehension<ExpressionKind::GeneratorExp> {
    // False for the sole argument of a call written without parentheses of its own
    // (`f(x for x in y)`); the range then runs from the element to the last clause.
    bool parenthesized = true;
};

struct DictComp : ExpressionOf<ExpressionKind::DictComp> {
    const Expression* key = nullptr;
    const Expression* value = nullptr;
    NodeList<Comprehension> generators;
};

struct Await : ExpressionOf<ExpressionKind::Await> {
    const Expression* value = nullptr;
};

struct Yield : ExpressionOf<ExpressionKind::Yield> {
    const Expression* value = nullptr;  // null for a bare `yield`
};

struct YieldFrom : ExpressionOf<ExpressionKind::YieldFrom> {
    const Expression* value = nullptr;
};

struct Compare : ExpressionOf<ExpressionKind::Compare> {
    const Expression* left = nullptr;
    std::span<const CompareOperator> ops;
    NodeList<Expression> comparators;  // one per operator
};

struct Call : ExpressionOf<ExpressionKind::Call> {
    const Expression* func = nullptr;
    CallArguments arguments;
};

// ---- strings ----------------------------------------------------------------------------------

struct FStringElement;

// The format spec of a replacement field: the text after its `:` up to the closing `}`.
struct FormatSpec {
    ByteRange range;  // starts right after the `:`; empty for `{x:}`
    NodeList<FStringElement> elements;
};

// A replacement field `{expression=!r:format}` of an f-string or t-string.
struct ReplacementField {
    ByteRange range;  // from `{` to `}`, both included
    const Expression* expression = nullptr;
    // With `=`: the source text from after `{` to after the `=` and the spaces behind it.
    std::string_view debug_text;
    char conversion = 0;  // 's', 'r', 'a', or 0 without `!`
    const FormatSpec* format_spec = nullptr;
};

// A run of literal text or a replacement field, in an f-string or a format spec. Literal text
// is there as Python keeps it: text that decodes to nothing (line continuations alone) is no
// element, and the range of a text that ends in a doubled brace and line continuations ends after
// the brace.
struct FStringElement {
    ByteRange range;  // the raw text (doubled braces included), or the field
    const ReplacementField* field = nullptr;  // null for literal text
    std::string_view value;                   // literal text: its decoded value

    bool is_literal() const noexcept { return field == nullptr; }
};

// One part of an implicit concatenation of strings that holds f-strings or t-strings: either a
// plain string literal or an f-string (t-string) with its elements.
struct FStringPart {
    ByteRange range;  // prefix and quotes included
    TokenFlags flags = 0;
    bool is_formatted = false;          // an f-string or t-string; otherwise a plain string
    std::string_view value;             // plain string: its decoded value
    NodeList<FStringElement> elements;  // f-string or t-string: its elements
};

// The prefix and quoting of one part of a plain string or bytes literal.
struct StringPart {
    ByteRange range;  // prefix and quotes included
    TokenFlags flags = 0;
};

// A string literal, or an implicit concatenation of string literals.
struct StringLiteral : ExpressionOf<ExpressionKind::StringLiteral> {
    NodeList<StringPart> parts;
    std::string_view value;  // decoded and joined (UTF-8; lone surrogates encoded as scalars)

    // Python marks a string whose first part has the `u` prefix.
    bool has_unicode_prefix() const noexcept {
        return !parts.empty() && (parts.front()->flags & token_flag::unicode_prefix) != 0;
    }
};

// A bytes literal, or an implicit concatenation of bytes literals.
struct BytesLiteral : ExpressionOf<ExpressionKind::BytesLiteral> {
    NodeList<StringPart> parts;
    std::string_view value;
};

template <ExpressionKind K>
struct FormattedString : ExpressionOf<K> {
    NodeList<FStringPart> parts;
};
using FString = FormattedString<ExpressionKind::FString>;
using TString = FormattedString<ExpressionKind::TString>;

// ---- other atoms ------------------------------------------------------------------------------

enum class NumberLiteralKind : std::uint8_t { integer, floating, imaginary };

struct NumberLiteral : ExpressionOf<ExpressionKind::NumberLiteral> {
    NumberLiteralKind number_kind = NumberLiteralKind::integer;
    bool fits = true;           // integer: false when it does not fit in 64 bits
    std::uint64_t integer = 0;  // integer that fits
    double real = 0.0;          // floating: the value; imaginary: the imaginary part
    std::string_view text;      // the literal as written (the value of a large integer)
};

struct BooleanLiteral : ExpressionOf<ExpressionKind::BooleanLiteral> {
    bool value = false;
};

struct NoneLiteral : ExpressionOf<ExpressionKind::NoneLiteral> {};

struct EllipsisLiteral : ExpressionOf<ExpressionKind::EllipsisLiteral> {};

struct Attribute : ExpressionOf<ExpressionKind::Attribute> {
    const Expression* value = nullptr;
    Identifier attr;
};

struct Subscript : ExpressionOf<ExpressionKind::Subscript> {
    const Expression* value = nullptr;
    const Expression* slice = nullptr;  // a Tuple for `x[a, b]`, whose range excludes the brackets
};

struct Starred : ExpressionOf<ExpressionKind::Starred> {
    const Expression* value = nullptr;
};

struct Name : ExpressionOf<ExpressionKind::Name> {
    Identifier id;
};

struct List : ExpressionOf<ExpressionKind::List> {
    NodeList<Expression> elements;
};

struct Tuple : ExpressionOf<ExpressionKind::Tuple> {
    NodeList<Expression> elements;
    bool parenthesized = false;  // written with parentheses of its own (included in the range)
};

struct Slice : ExpressionOf<ExpressionKind::Slice> {
    const Expression* lower = nullptr;
    const Expression* upper = nullptr;
    const Expression* step = nullptr;
};

// ---- parameters -------------------------------------------------------------------------------

// One parameter of a `def` or `lambda`.
struct Parameter {
    Identifier name;
    ByteRange name_range;
    // From the name to the end of the annotation (closing parentheses around it included), or
    // the name alone; the stars of `*args` and `**kwargs` are not included.
    ByteRange range;
    const Expression* annotation = nullptr;
    const Expression* default_value = nullptr;
};

// The parameter list of a `def` or `lambda`.
struct Parameters {
    NodeList<Parameter> posonly;  // before `/`
    NodeList<Parameter> args;
    const Parameter* vararg = nullptr;  // `*args`
    NodeList<Parameter> kwonly;
    const Parameter* kwarg = nullptr;  // `**kwargs`

    bool empty() const noexcept {
        return posonly.empty() && args.empty() && vararg == nullptr && kwonly.empty() &&
               kwarg == nullptr;
    }
};

}  // namespace tovra::platform::python_syntax
