#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text/source_range.hpp"

// The building blocks shared by every node of the syntax tree.
//
// A tree is immutable once the parser returns it and lives in the arena of its parse. Nodes refer
// to each other by pointer; lists are spans of pointers into the same arena. Texts (identifiers,
// decoded literal values) are views into the parse's own copy of the source or into the arena.
// Node kinds are named after the classes of Python's `ast` module.
namespace tovra::platform::python_syntax {

// Where a node lies: a byte range [start, end) of the source.
using text::ByteRange;

// An ordered list of nodes.
template <class T>
using NodeList = std::span<const T* const>;

// An identifier as Python stores it (non-ASCII names in their NFKC form). Empty where an optional
// identifier is absent.
using Identifier = std::string_view;

// Whether an expression is read, assigned or deleted.
enum class ExpressionContext : std::uint8_t { load, store, del };

enum class BooleanOperator : std::uint8_t { logical_and, logical_or };

enum class BinaryOperator : std::uint8_t {
    add,
    subtract,
    multiply,
    matrix_multiply,
    divide,
    modulo,
    power,
    left_shift,
    right_shift,
    bit_or,
    bit_xor,
    bit_and,
    floor_divide,
};

enum class UnaryOperator : std::uint8_t { invert, logical_not, plus, minus };

enum class CompareOperator : std::uint8_t {
    equal,
    not_equal,
    less,
    less_equal,
    greater,
    greater_equal,
    is,
    is_not,
    in,
    not_in,
};

// Base of the three kinds of polymorphic nodes: the kind and the node's byte range.
//
// Trees can be very deep along chains (`a + b + ...`, `x.f().g()...`, `elif` clauses, unary
// operators, conditional expressions, lambdas), thousands of levels, as Python accepts them:
// walk them with work lists, never with recursion that follows a chain.
template <class Kind>
struct Node {
    Kind kind{};
    // Expressions only: load, store or del (kept for Name, Attribute, Subscript, Starred, List and
    // Tuple, as Python sets it).
    ExpressionContext context = ExpressionContext::load;
    ByteRange range;

    // The node as its concrete type, or null when it is of another kind.
    template <class T>
    const T* as() const noexcept {
        return kind == T::kKind ? static_cast<const T*>(this) : nullptr;
    }
    template <class T>
    bool is() const noexcept {
        return kind == T::kKind;
    }
};

// Base of one concrete node type: fixes the kind.
template <class Base, auto K>
struct NodeOf : Base {
    static constexpr auto kKind = K;
    NodeOf() noexcept { this->kind = K; }
};

}  // namespace tovra::platform::python_syntax
