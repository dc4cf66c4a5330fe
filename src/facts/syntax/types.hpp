#pragma once

#include <cstdint>
#include <span>

#include "platform/python_syntax/tree.hpp"

// The node view: a parsed module seen as the tree of Python's `ast` module, with its node kinds,
// child order and positions. A ShapeNode designates one node of that view; it borrows the parsed
// tree and stays valid as long as the parse result lives.
namespace tovra::facts::syntax {

namespace python_syntax = platform::python_syntax;

enum class ShapeKind : std::uint8_t {
    module,
    statement,
    elif_clause,         // an `elif` clause with the clauses after it, as Python nests them
    expression,          // decorators too: they are their expressions
    generator_argument,  // the sole argument `f(x for x in y)`, spanning the call's parentheses
    arguments,
    empty_arguments,  // the parameters of a `lambda` written without any
    arg,
    keyword,
    comprehension,
    except_handler,
    match_case,
    with_item,
    alias,
    pattern,
    type_parameter,
    formatted_value,  // a replacement field of an f-string or of a format spec
    literal_run,      // adjacent literal text of an f-string, as one constant
    format_spec,
};

// The position of a node: 1-based lines, 0-based byte columns.
struct NodeSpan {
    std::uint32_t start_line = 1;
    std::uint32_t start_column = 0;
    std::uint32_t end_line = 1;
    std::uint32_t end_column = 0;

    friend bool operator==(const NodeSpan&, const NodeSpan&) = default;
};

class ShapeNode {
  public:
    explicit ShapeNode(const python_syntax::Module& node) : ShapeNode(ShapeKind::module, &node) {}
    explicit ShapeNode(const python_syntax::Statement& node)
        : ShapeNode(ShapeKind::statement, &node) {}
    explicit ShapeNode(const python_syntax::Expression& node)
        : ShapeNode(ShapeKind::expression, &node) {}
    explicit ShapeNode(const python_syntax::Parameters& node)
        : ShapeNode(ShapeKind::arguments, &node) {}
    explicit ShapeNode(const python_syntax::Parameter& node) : ShapeNode(ShapeKind::arg, &node) {}
    explicit ShapeNode(const python_syntax::Keyword& node) : ShapeNode(ShapeKind::keyword, &node) {}
    explicit ShapeNode(const python_syntax::Comprehension& node)
        : ShapeNode(ShapeKind::comprehension, &node) {}
    explicit ShapeNode(const python_syntax::ExceptHandler& node)
        : ShapeNode(ShapeKind::except_handler, &node) {}
    explicit ShapeNode(const python_syntax::MatchCase& node)
        : ShapeNode(ShapeKind::match_case, &node) {}
    explicit ShapeNode(const python_syntax::WithItem& node)
        : ShapeNode(ShapeKind::with_item, &node) {}
    explicit ShapeNode(const python_syntax::Alias& node) : ShapeNode(ShapeKind::alias, &node) {}
    explicit ShapeNode(const python_syntax::Pattern& node) : ShapeNode(ShapeKind::pattern, &node) {}
    explicit ShapeNode(const python_syntax::TypeParameter& node)
        : ShapeNode(ShapeKind::type_parameter, &node) {}
    explicit ShapeNode(const python_syntax::ReplacementField& node)
        : ShapeNode(ShapeKind::formatted_value, &node) {}
    explicit ShapeNode(const python_syntax::FormatSpec& node)
        : ShapeNode(ShapeKind::format_spec, &node) {}

    // An `elif` clause: `clauses` runs from that clause to the end of its statement's clause list.
    static ShapeNode elif_clause(python_syntax::NodeList<python_syntax::IfClause> clauses) {
        ShapeNode node(ShapeKind::elif_clause, clauses.data());
        node.first_ = static_cast<std::uint32_t>(clauses.size());
        return node;
    }
    // A generator expression that is the sole argument of a call whose argument list (both
    // parentheses included) is `arguments`.
    static ShapeNode generator_argument(python_syntax::ByteRange arguments,
                                        const python_syntax::GeneratorExp& generator) {
        ShapeNode node(ShapeKind::generator_argument, &generator);
        node.first_ = arguments.start;
        node.second_ = arguments.end;
        return node;
    }
    static ShapeNode empty_arguments() { return ShapeNode(ShapeKind::empty_arguments, nullptr); }
    static ShapeNode literal_run(python_syntax::ByteRange range) {
        ShapeNode node(ShapeKind::literal_run, nullptr);
        node.first_ = range.start;
        node.second_ = range.end;
        return node;
    }

    ShapeKind kind() const noexcept { return kind_; }

    // The node designated; each accessor only for its kind.
    const python_syntax::Module& module() const noexcept { return get<python_syntax::Module>(); }
    const python_syntax::Statement& statement() const noexcept {
        return get<python_syntax::Statement>();
    }
    const python_syntax::Expression& expression() const noexcept {
        return get<python_syntax::Expression>();
    }
    const python_syntax::Parameters& arguments() const noexcept {
        return get<python_syntax::Parameters>();
    }
    const python_syntax::Parameter& arg() const noexcept { return get<python_syntax::Parameter>(); }
    const python_syntax::Keyword& keyword() const noexcept { return get<python_syntax::Keyword>(); }
    const python_syntax::Comprehension& comprehension() const noexcept {
        return get<python_syntax::Comprehension>();
    }
    const python_syntax::ExceptHandler& except_handler() const noexcept {
        return get<python_syntax::ExceptHandler>();
    }
    const python_syntax::MatchCase& match_case() const noexcept {
        return get<python_syntax::MatchCase>();
    }
    const python_syntax::WithItem& with_item() const noexcept {
        return get<python_syntax::WithItem>();
    }
    const python_syntax::Alias& alias() const noexcept { return get<python_syntax::Alias>(); }
    const python_syntax::Pattern& pattern() const noexcept { return get<python_syntax::Pattern>(); }
    const python_syntax::TypeParameter& type_parameter() const noexcept {
        return get<python_syntax::TypeParameter>();
    }
    const python_syntax::ReplacementField& formatted_value() const noexcept {
        return get<python_syntax::ReplacementField>();
    }
    const python_syntax::FormatSpec& format_spec() const noexcept {
        return get<python_syntax::FormatSpec>();
    }
    // elif clause: the clause and those after it.
    python_syntax::NodeList<python_syntax::IfClause> elif_clauses() const noexcept {
        return {static_cast<const python_syntax::IfClause* const*>(node_), first_};
    }
    // generator argument: the generator expression.
    const python_syntax::GeneratorExp& generator() const noexcept {
        return get<python_syntax::GeneratorExp>();
    }
    // generator argument (the call's argument list) and literal run: the range held.
    python_syntax::ByteRange held_range() const noexcept { return {first_, second_}; }

    // The same node: same kind, same reference, same held numbers.
    friend bool operator==(const ShapeNode&, const ShapeNode&) = default;

  private:
    ShapeNode(ShapeKind kind, const void* node) : node_(node), kind_(kind) {}
    template <class T>
    const T& get() const noexcept {
        return *static_cast<const T*>(node_);
    }

    const void* node_ = nullptr;
    std::uint32_t first_ = 0;
    std::uint32_t second_ = 0;
    ShapeKind kind_ = ShapeKind::module;
};

}  // namespace tovra::facts::syntax
