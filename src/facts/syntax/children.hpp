#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "facts/syntax/types.hpp"
#include "facts/syntax/walk_list.hpp"

namespace tovra::facts::syntax {

namespace detail {

// The expression kinds that have no children in the view: names and literals.
constexpr std::uint64_t leaf_bits(std::initializer_list<python_syntax::ExpressionKind> kinds) {
    std::uint64_t bits = 0;
    for (const python_syntax::ExpressionKind kind : kinds) {
        bits |= std::uint64_t{1} << static_cast<unsigned>(kind);
    }
    return bits;
}
inline constexpr std::uint64_t kLeafExpressions = leaf_bits({
    python_syntax::ExpressionKind::TString,
    python_syntax::ExpressionKind::StringLiteral,
    python_syntax::ExpressionKind::BytesLiteral,
    python_syntax::ExpressionKind::NumberLiteral,
    python_syntax::ExpressionKind::BooleanLiteral,
    python_syntax::ExpressionKind::NoneLiteral,
    python_syntax::ExpressionKind::EllipsisLiteral,
    python_syntax::ExpressionKind::Name,
});

}  // namespace detail

// Collects the children of nodes of the view, in the order of the fields of Python's `ast`
// classes (lists flattened, absent fields skipped, no context or operator nodes). Collecting
// appends; a caller that reuses one collector clears it between nodes.
class ChildCollector {
  public:
    ChildCollector() = default;
    ChildCollector(ChildCollector&& other) noexcept
        : begin_(std::exchange(other.begin_, nullptr)),
          end_(std::exchange(other.end_, nullptr)),
          limit_(std::exchange(other.limit_, nullptr)) {}
    ChildCollector& operator=(ChildCollector&& other) noexcept {
        std::swap(begin_, other.begin_);
        std::swap(end_, other.end_);
        std::swap(limit_, other.limit_);
        return *this;
    }
    ChildCollector(const ChildCollector&) = delete;
    ChildCollector& operator=(const ChildCollector&) = delete;
    ~ChildCollector() { release(); }

    void collect(const ShapeNode& node);
    // The same for a statement or an expression known as such, without the dispatch on the kind
    // of node (the walk knows it already).
    void collect_statement(const python_syntax::Statement& statement);
    void collect_expression(const python_syntax::Expression& expression);

    // Whether collect() adds nothing for the node because it is a name or a literal (t-strings
    // included, whose values are not listed): the most common nodes, known without a call.
    static bool is_leaf(const ShapeNode& node) noexcept {
        return node.kind() == ShapeKind::expression &&
               ((detail::kLeafExpressions >> static_cast<unsigned>(node.expression().kind)) & 1U) !=
                   0;
    }

    // What Python holds as the `orelse` of an `if` or `elif` that the clauses in `clauses` follow:
    // nothing, the body of an `else`, or the node of the next `elif`.
    void push_clause_orelse(python_syntax::NodeList<python_syntax::IfClause> clauses);

    std::span<const ShapeNode> nodes() const noexcept { return {begin_, end_}; }
    std::size_t size() const noexcept { return static_cast<std::size_t>(end_ - begin_); }
    const ShapeNode& operator[](std::size_t i) const noexcept { return begin_[i]; }
    const ShapeNode* begin() const noexcept { return begin_; }
    const ShapeNode* end() const noexcept { return end_; }
    void clear() noexcept { end_ = begin_; }

    // Makes room for `count` nodes in all.
    void reserve(std::size_t count) {
        if (count > static_cast<std::size_t>(limit_ - begin_)) {
            reallocate(count);
        }
    }

    // Adds a node behind those collected, as if collected.
    void append(const ShapeNode& node) {
        if (end_ == limit_) [[unlikely]] {
            grow(1);
        }
        new (end_++) ShapeNode(node);
    }

    // The nodes collected, in the collector's own room, which goes with them (the collector is
    // left empty, without room).
    WalkList<ShapeNode> hand_over() noexcept {
        auto list = WalkList<ShapeNode>::adopt(begin_, size(),
                                               static_cast<std::size_t>(limit_ - begin_));
        begin_ = end_ = limit_ = nullptr;
        return list;
    }

    // The nodes collected, copied out, and the collector emptied (it keeps its room).
    std::vector<ShapeNode> take() {
        std::vector<ShapeNode> nodes(begin_, end_);
        clear();
        return nodes;
    }

  private:
    void collect_definition(const python_syntax::FunctionDef& function);
    void collect_class(const python_syntax::ClassDef& definition);
    void collect_call(const python_syntax::Call& call);
    void collect_arguments(const python_syntax::Parameters& parameters);
    void collect_pattern(const python_syntax::Pattern& pattern);
    void collect_literal_runs(python_syntax::NodeList<python_syntax::FStringPart> parts);
    void collect_literal_runs(python_syntax::NodeList<python_syntax::FStringElement> elements);

    template <class T>
    void push(const T* node) {
        if (node != nullptr) {
            append(ShapeNode(*node));
        }
    }
    template <class T>
    void push_all(python_syntax::NodeList<T> list) {
        if (static_cast<std::size_t>(limit_ - end_) < list.size()) [[unlikely]] {
            grow(list.size());
        }
        for (const T* node : list) {
            new (end_++) ShapeNode(*node);
        }
    }
    void push_decorators(python_syntax::NodeList<python_syntax::Decorator> decorators);
    void push_generators(python_syntax::NodeList<python_syntax::Comprehension> generators) {
        push_all(generators);
    }

    // Room for `more` nodes past those collected, at least doubling the room.
    void grow(std::size_t more);
    void reallocate(std::size_t room);
    void release() noexcept;

    // The nodes (trivially copied and destroyed) in room of their own: filling it is a store and
    // a bump, which keeps the walk's inner loop free of calls.
    ShapeNode* begin_ = nullptr;
    ShapeNode* end_ = nullptr;
    ShapeNode* limit_ = nullptr;
};

}  // namespace tovra::facts::syntax
