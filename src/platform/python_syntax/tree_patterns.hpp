#pragma once

#include <cstdint>
#include <span>

#include "platform/python_syntax/tree_base.hpp"
#include "platform/python_syntax/tree_expressions.hpp"

// Patterns of `case` clauses.
namespace tovra::platform::python_syntax {

enum class PatternKind : std::uint8_t {
    MatchValue,
    MatchSingleton,
    MatchSequence,
    MatchMapping,
    MatchClass,
    MatchStar,
    MatchAs,
    MatchOr,
};

using Pattern = Node<PatternKind>;
template <PatternKind K>
using PatternOf = NodeOf<Pattern, K>;

// A literal or a dotted name compared by value (`case 1:`, `case -1j:`, `case Color.RED:`).
struct MatchValue : PatternOf<PatternKind::MatchValue> {
    const Expression* value = nullptr;
};

enum class SingletonValue : std::uint8_t { none, true_value, false_value };

// `case None:`, `case True:`, `case False:`.
struct MatchSingleton : PatternOf<PatternKind::MatchSingleton> {
    SingletonValue value = SingletonValue::none;
};

// `case [a, *rest]:`, `case (a, b):`, `case a, b:`.
struct MatchSequence : PatternOf<PatternKind::MatchSequence> {
    NodeList<Pattern> patterns;
};

// `case {"k": v, **rest}:`.
struct MatchMapping : PatternOf<PatternKind::MatchMapping> {
    NodeList<Expression> keys;
    NodeList<Pattern> patterns;  // one per key
    Identifier rest;             // empty without `**rest`
};

// `case Point(x, y=0):`.
struct MatchClass : PatternOf<PatternKind::MatchClass> {
    const Expression* cls = nullptr;
    NodeList<Pattern> patterns;
    std::span<const Identifier> kwd_attrs;
    NodeList<Pattern> kwd_patterns;  // one per keyword attribute
};

// `*rest` or `*_` inside a sequence pattern.
struct MatchStar : PatternOf<PatternKind::MatchStar> {
    Identifier name;  // empty for `*_`
};

// A capture `x`, the wildcard `_`, or `pattern as x`.
struct MatchAs : PatternOf<PatternKind::MatchAs> {
    const Pattern* pattern = nullptr;  // null for a capture or the wildcard
    Identifier name;                   // empty for the wildcard
};

// `case a | b:`.
struct MatchOr : PatternOf<PatternKind::MatchOr> {
    NodeList<Pattern> patterns;
};

}  // namespace tovra::platform::python_syntax
