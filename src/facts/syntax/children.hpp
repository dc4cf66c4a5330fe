#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "facts/syntax/types.hpp"

namespace tovra::facts::syntax {

// Collects the children of nodes of the view, in the order of the fields of Python's `ast`
// classes (lists flattened, absent fields skipped, no context or operator nodes). Collecting
// appends; a caller that reuses one collector clears it between nodes.
class ChildCollector {
  public:
    void collect(const ShapeNode& node);

    // What Python holds as the `orelse` of an `if` or `elif` that the clauses in `clauses` follow:
    // nothing, the body of an `else`, or the node of the next `elif`.
    void push_clause_orelse(python_syntax::NodeList<python_syntax::IfClause> clauses);

    const std::vector<ShapeNode>& nodes() const noexcept { return nodes_; }
    std::size_t size() const noexcept { return nodes_.size(); }
    const ShapeNode& operator[](std::size_t i) const noexcept { return nodes_[i]; }
    auto begin() const noexcept { return nodes_.begin(); }
    auto end() const noexcept { return nodes_.end(); }
    void clear() noexcept { nodes_.clear(); }

    void reserve(std::size_t count) { nodes_.reserve(count); }

    // Adds a node behind those collected, as if collected.
    void append(const ShapeNode& node) { nodes_.push_back(node); }

    // The nodes collected, taken out: the collector is left empty.
    std::vector<ShapeNode> take() noexcept { return std::move(nodes_); }

  private:
    void collect_statement(const python_syntax::Statement& statement);
    void collect_definition(const python_syntax::FunctionDef& function);
    void collect_class(const python_syntax::ClassDef& definition);
    void collect_expression(const python_syntax::Expression& expression);
    void collect_call(const python_syntax::Call& call);
    void collect_arguments(const python_syntax::Parameters& parameters);
    void collect_pattern(const python_syntax::Pattern& pattern);
    void collect_literal_runs(python_syntax::NodeList<python_syntax::FStringPart> parts);
    void collect_literal_runs(python_syntax::NodeList<python_syntax::FStringElement> elements);

    template <class T>
    void push(const T* node) {
        if (node != nullptr) {
            nodes_.emplace_back(*node);
        }
    }
    template <class T>
    void push_all(python_syntax::NodeList<T> list) {
        for (const T* node : list) {
            nodes_.emplace_back(*node);
        }
    }
    void push_decorators(python_syntax::NodeList<python_syntax::Decorator> decorators);
    void push_generators(python_syntax::NodeList<python_syntax::Comprehension> generators) {
        push_all(generators);
    }

    std::vector<ShapeNode> nodes_;
};

}  // namespace tovra::facts::syntax
