// The children of every node of the view except statements (statement_children.cpp).
#include "facts/syntax/children.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

namespace tovra::facts::syntax {

namespace ps = platform::python_syntax;

// reallocate() moves nodes with memcpy and release() frees the room without running destructors,
// so a ShapeNode that gained an owning member must stop the build here.
static_assert(std::is_trivially_copyable_v<ShapeNode> &&
                  std::is_trivially_destructible_v<ShapeNode>,
              "the collector copies nodes as bytes and never destroys them");

// Takes the largest of what is needed now, twice the old room (so repeated appends stay cheap on
// average) and 16. With room for 16 and 15 nodes held, asking for 4 more gives max(19, 32, 16) =
// 32; asking for 40 more gives 55.
void ChildCollector::grow(std::size_t more) {
    const std::size_t room = static_cast<std::size_t>(limit_ - begin_);
    reallocate(std::max<std::size_t>({size() + more, 2 * room, 16}));
}

// `room` must be at least size(): grow() adds to size(), and reserve() calls this only for more
// than the present room. Pointers, spans and references into the old block end here.
void ChildCollector::reallocate(std::size_t room) {
    std::allocator<ShapeNode> allocator;
    // Allocated before anything is changed, so a throwing allocation leaves the collector as it
    // was.
    ShapeNode* const fresh = allocator.allocate(room);
    // Read before release(), which nulls the pointers that size() subtracts.
    const std::size_t count = size();
    // A collector without room has a null `begin_`, which memcpy must not be given even for zero
    // bytes.
    if (count != 0) {
        std::memcpy(static_cast<void*>(fresh), begin_, count * sizeof(ShapeNode));
    }
    release();
    begin_ = fresh;
    end_ = fresh + count;
    limit_ = fresh + room;
}

void ChildCollector::release() noexcept {
    if (begin_ != nullptr) {
        // The count has to be the one passed to allocate(), which is the whole room and not the
        // number of nodes held.
        std::allocator<ShapeNode>().deallocate(begin_, static_cast<std::size_t>(limit_ - begin_));
    }
    // Nulling all three makes a second release() do nothing and lets the next append allocate
    // afresh.
    begin_ = end_ = limit_ = nullptr;
}

// Adds direct children only; a walk reaches deeper levels by collecting each child in turn. Null
// fields are skipped by push(), so the cases need no checks of their own.
void ChildCollector::collect(const ShapeNode& node) {
    switch (node.kind()) {
        case ShapeKind::module:
            return push_all(node.module().body);
        case ShapeKind::statement:
            return collect_statement(node.statement());
        // The node holds the clauses from its own one to the end of the chain, so the list must
        // not be empty. For `if a … elif b … elif c … else …`, the node of `b` holds b, c and
        // else: it adds the test and body of `b`, then passes on c and else, which add the single
        // node of `c`.
        case ShapeKind::elif_clause: {
            const auto clauses = node.elif_clauses();
            push(clauses.front()->test);
            push_all(clauses.front()->body);
            return push_clause_orelse(clauses.subspan(1));
        }
        case ShapeKind::expression:
            return collect_expression(node.expression());
        case ShapeKind::generator_argument:
            push(node.generator().element);
            return push_generators(node.generator().generators);
        case ShapeKind::arguments:
            return collect_arguments(node.arguments());
        case ShapeKind::arg:
            return push(node.arg().annotation);
        case ShapeKind::keyword:
            return push(node.keyword().value);
        case ShapeKind::comprehension:
            push(node.comprehension().target);
            push(node.comprehension().iter);
            return push_all(node.comprehension().ifs);
        case ShapeKind::except_handler:
            push(node.except_handler().type);
            return push_all(node.except_handler().body);
        case ShapeKind::match_case:
            push(node.match_case().pattern);
            push(node.match_case().guard);
            return push_all(node.match_case().body);
        case ShapeKind::with_item:
            push(node.with_item().context_expr);
            return push(node.with_item().optional_vars);
        case ShapeKind::pattern:
            return collect_pattern(node.pattern());
        case ShapeKind::type_parameter:
            push(node.type_parameter().bound);
            return push(node.type_parameter().default_value);
        case ShapeKind::formatted_value:
            push(node.formatted_value().expression);
            return push(node.formatted_value().format_spec);
        case ShapeKind::format_spec:
            return collect_literal_runs(node.format_spec().elements);
        // Kinds with nothing below them. They are listed instead of falling under a default, so
        // that a compiler can warn when a new kind is not handled.
        case ShapeKind::empty_arguments:
        case ShapeKind::alias:
        case ShapeKind::literal_run:
            return;
    }
}

void ChildCollector::collect_expression(const ps::Expression& expression) {
    using Kind = ps::ExpressionKind;
    switch (expression.kind) {
        case Kind::BoolOp:
            return push_all(expression.as<ps::BoolOp>()->values);
        case Kind::NamedExpr:
            push(expression.as<ps::NamedExpr>()->target);
            return push(expression.as<ps::NamedExpr>()->value);
        case Kind::BinOp:
            push(expression.as<ps::BinOp>()->left);
            return push(expression.as<ps::BinOp>()->right);
        case Kind::UnaryOp:
            return push(expression.as<ps::UnaryOp>()->operand);
        case Kind::Lambda: {
            const auto& lambda = *expression.as<ps::Lambda>();
            // Python's Lambda has an arguments node even without parameters, so a placeholder
            // keeps the shape: `lambda: 0` has two children, the empty arguments and the constant.
            if (lambda.parameters != nullptr) {
                append(ShapeNode(*lambda.parameters));
            } else {
                append(ShapeNode::empty_arguments());
            }
            return push(lambda.body);
        }
        case Kind::IfExp:
            push(expression.as<ps::IfExp>()->test);
            push(expression.as<ps::IfExp>()->body);
            return push(expression.as<ps::IfExp>()->orelse);
        // Python keeps keys and values in two lists, hence two passes: `{a: 1, b: 2}` gives a, b,
        // 1, 2. An item without a key adds only its value.
        case Kind::Dict: {
            const auto items = expression.as<ps::Dict>()->items;
            for (const ps::DictItem* item : items) {
                push(item->key);
            }
            for (const ps::DictItem* item : items) {
                push(item->value);
            }
            return;
        }
        case Kind::Set:
            return push_all(expression.as<ps::Set>()->elements);
        case Kind::List:
            return push_all(expression.as<ps::List>()->elements);
        case Kind::Tuple:
            return push_all(expression.as<ps::Tuple>()->elements);
        case Kind::ListComp:
            push(expression.as<ps::ListComp>()->element);
            return push_generators(expression.as<ps::ListComp>()->generators);
        case Kind::SetComp:
            push(expression.as<ps::SetComp>()->element);
            return push_generators(expression.as<ps::SetComp>()->generators);
        case Kind::GeneratorExp:
            push(expression.as<ps::GeneratorExp>()->element);
            return push_generators(expression.as<ps::GeneratorExp>()->generators);
        case Kind::DictComp:
            push(expression.as<ps::DictComp>()->key);
            push(expression.as<ps::DictComp>()->value);
            return push_generators(expression.as<ps::DictComp>()->generators);
        case Kind::Await:
            return push(expression.as<ps::Await>()->value);
        case Kind::Yield:
            return push(expression.as<ps::Yield>()->value);
        case Kind::YieldFrom:
            return push(expression.as<ps::YieldFrom>()->value);
        case Kind::Starred:
            return push(expression.as<ps::Starred>()->value);
        case Kind::Compare:
            push(expression.as<ps::Compare>()->left);
            return push_all(expression.as<ps::Compare>()->comparators);
        case Kind::Call:
            return collect_call(*expression.as<ps::Call>());
        case Kind::FString:
            return collect_literal_runs(expression.as<ps::FString>()->parts);
        case Kind::Attribute:
            return push(expression.as<ps::Attribute>()->value);
        case Kind::Subscript:
            push(expression.as<ps::Subscript>()->value);
            return push(expression.as<ps::Subscript>()->slice);
        case Kind::Slice:
            push(expression.as<ps::Slice>()->lower);
            push(expression.as<ps::Slice>()->upper);
            return push(expression.as<ps::Slice>()->step);
        case Kind::TString:  // the values of a t-string are not listed (the kinds of is_leaf)
        case Kind::StringLiteral:
        case Kind::BytesLiteral:
        case Kind::NumberLiteral:
        case Kind::BooleanLiteral:
        case Kind::NoneLiteral:
        case Kind::EllipsisLiteral:
        case Kind::Name:
            return;
    }
}

// Room is made once for the callee and every argument.
void ChildCollector::collect_call(const ps::Call& call) {
    const auto positional = call.arguments.positional;
    const auto keywords = call.arguments.keywords;
    // An upper bound, as the callee is counted even when it is null. The stores below bump `end_`
    // without checking the limit and rely on this count.
    const std::size_t count = 1 + positional.size() + keywords.size();
    if (static_cast<std::size_t>(limit_ - end_) < count) [[unlikely]] {
        grow(count);
    }
    if (call.func != nullptr) {
        new (end_++) ShapeNode(*call.func);
    }
    for (const ps::Expression* argument : positional) {
        const auto* generator = argument->as<ps::GeneratorExp>();
        // In `f(x for x in y)` the generator has no parentheses of its own, and Python gives it
        // the span of the call's; the special node carries that range. `f((x for x in y))` takes
        // the ordinary branch.
        if (generator != nullptr && !generator->parenthesized) {
            new (end_++) ShapeNode(ShapeNode::generator_argument(call.arguments.range, *generator));
        } else {
            new (end_++) ShapeNode(*argument);
        }
    }
    for (const ps::Keyword* keyword : keywords) {
        new (end_++) ShapeNode(*keyword);
    }
}

// Python's order: the parameters, then the defaults of the keyword-only ones, the `**`
// parameter, and last the defaults of the positional ones.
void ChildCollector::collect_arguments(const ps::Parameters& parameters) {
    // For `(a, b=1, *c, d=2, **e)` the result is a, b, c, d, 2, e, 1.
    push_all(parameters.posonly);
    push_all(parameters.args);
    push(parameters.vararg);
    push_all(parameters.kwonly);
    for (const ps::Parameter* parameter : parameters.kwonly) {
        push(parameter->default_value);
    }
    push(parameters.kwarg);
    // Python holds one list of defaults for both positional groups, so those of the
    // positional-only parameters come first: `(a=1, /, b=2)` gives a, b, 1, 2.
    for (const ps::Parameter* parameter : parameters.posonly) {
        push(parameter->default_value);
    }
    for (const ps::Parameter* parameter : parameters.args) {
        push(parameter->default_value);
    }
}

void ChildCollector::collect_pattern(const ps::Pattern& pattern) {
    using Kind = ps::PatternKind;
    switch (pattern.kind) {
        case Kind::MatchValue:
            return push(pattern.as<ps::MatchValue>()->value);
        case Kind::MatchSequence:
            return push_all(pattern.as<ps::MatchSequence>()->patterns);
        case Kind::MatchOr:
            return push_all(pattern.as<ps::MatchOr>()->patterns);
        // All keys come before all patterns: `{"x": p, "y": q}` gives "x", "y", p, q.
        case Kind::MatchMapping:
            push_all(pattern.as<ps::MatchMapping>()->keys);
            return push_all(pattern.as<ps::MatchMapping>()->patterns);
        case Kind::MatchClass:
            push(pattern.as<ps::MatchClass>()->cls);
            push_all(pattern.as<ps::MatchClass>()->patterns);
            return push_all(pattern.as<ps::MatchClass>()->kwd_patterns);
        // A bare capture or a wildcard has no inner pattern, and push() then adds nothing.
        case Kind::MatchAs:
            return push(pattern.as<ps::MatchAs>()->pattern);
        case Kind::MatchSingleton:
        case Kind::MatchStar:
            return;
    }
}

// ---- literal runs ------------------------------------------------------------------------------
//
// Python holds the text of an f-string (and of its implicit concatenation with plain strings) as
// one constant per stretch of literal text between replacement fields. The parts are walked with
// at most one open run: literal pieces open or extend it, a replacement field closes it. A run
// spans all its pieces, but one whose pieces all decode to nothing (empty plain strings, or
// plain strings of line continuations alone) is no constant: Python drops it.

namespace {

// Merges neighbouring text pieces into runs and appends runs and fields to `out_` in source order.
// The user must finish with close(), or a run still open is lost. `"a" f"b{x}c"` gives a run over
// "a" and b, the field x, and a run over c.
class RunBuilder {
  public:
    explicit RunBuilder(ChildCollector& out) : out_(out) {}

    // A piece of literal text; `has_text` when it decodes to something (f-string text always
    // does: the parser keeps no empty text).
    void literal(ps::ByteRange piece, bool has_text) {
        // Only the end moves, so the run keeps the start of its first piece, even if that piece is
        // empty.
        if (is_open_) {
            open_.end = piece.end;
        } else {
            open_ = piece;
            is_open_ = true;
        }
        // One piece with text is enough to keep the whole run, whatever empty pieces surround it.
        has_text_ = has_text_ || has_text;
    }
    void field(const ps::ReplacementField& field) {
        // Comes first so that the text before the field is listed before it. Between the fields of
        // `{x}{y}` no run is open, and nothing is added.
        close();
        out_.append(ShapeNode(field));
    }
    void close() {
        if (is_open_ && has_text_) {
            out_.append(ShapeNode::literal_run(open_));
        }
        // Both flags are reset even when the run is dropped; otherwise text of an earlier run
        // would keep a later empty one.
        is_open_ = false;
        has_text_ = false;
    }
    // Leaves the last run open on return, so that text at the end of one part can join the start
    // of the next.
    void elements(ps::NodeList<ps::FStringElement> elements) {
        for (const ps::FStringElement* element : elements) {
            if (element->is_literal()) {
                literal(element->range, true);
            } else {
                field(*element->field);
            }
        }
    }

  private:
    ChildCollector& out_;
    ps::ByteRange open_{};
    bool is_open_ = false;
    bool has_text_ = false;
};

}  // namespace

void ChildCollector::collect_literal_runs(ps::NodeList<ps::FStringPart> parts) {
    // One builder serves all parts, because a run may cross from one string to the next.
    RunBuilder runs(*this);
    for (const ps::FStringPart* part : parts) {
        if (part->is_formatted) {
            runs.elements(part->elements);
        } else {
            // An empty plain string is still passed on, as it widens a run that has text. In `""
            // f"{x}"` it opens a run without text, which the field closes and drops, leaving one
            // child.
            runs.literal(part->range, !part->value.empty());
        }
    }
    runs.close();
}

// A format spec has no plain string parts, so each literal here counts as text: the spec in
// `f"{x:>{w}}"` gives a run over `>` and the field w.
void ChildCollector::collect_literal_runs(ps::NodeList<ps::FStringElement> elements) {
    RunBuilder runs(*this);
    runs.elements(elements);
    runs.close();
}

}  // namespace tovra::facts::syntax
