/*
 * Writes an expression back as source text using an explicit stack. The entry points seed a writer
 * with steps, and its loop pops one step at a time, appending text or replacing an expression by
 * the steps for its parts. Parentheses come only from the precedence carried by each step. The
 * first node that cannot be written ends the loop, and the partial text is discarded.
 */
#include "facts/families/contract/detail/display.hpp"

#include <string_view>
#include <vector>

#include "facts/families/contract/detail/literal_text.hpp"

namespace tovra::facts::families::contract::detail {
namespace {

namespace ps = platform::python_syntax;

// A higher precedence binds tighter. Listed operators start at 1, so a minimum of 0 never asks for
// parentheses.
struct OperatorForm {
    std::uint8_t precedence;
    std::string_view text;  // with the blanks around it
};

OperatorForm operator_form(ps::BinaryOperator op) noexcept {
    using Op = ps::BinaryOperator;
    switch (op) {
        case Op::bit_or:
            return {1, " | "};
        case Op::bit_xor:
            return {2, " ^ "};
        case Op::bit_and:
            return {3, " & "};
        case Op::left_shift:
            return {4, " << "};
        case Op::right_shift:
            return {4, " >> "};
        case Op::add:
            return {5, " + "};
        case Op::subtract:
            return {5, " - "};
        case Op::multiply:
            return {6, " * "};
        case Op::matrix_multiply:
            return {6, " @ "};
        case Op::divide:
            return {6, " / "};
        case Op::floor_divide:
            return {6, " // "};
        case Op::modulo:
            return {6, " % "};
        case Op::power:
            return {7, " ** "};
    }
    return {0, " ? "};
}

// The values that attributes, subscripts and calls are written over.
bool is_primary(const ps::Expression& expression) noexcept {
    // Literals and operators are not in this list, so `(a | b).c` is refused as a whole rather
    // than written with parentheses.
    return expression.is<ps::Name>() || expression.is<ps::Attribute>() ||
           expression.is<ps::Subscript>() || expression.is<ps::Call>();
}

// Writes with a work list rather than recursion: chains of operators, attributes, subscripts and
// calls can be thousands of links long. A step either writes text or expands an expression into
// further steps; steps are taken from the back, so expansions push their parts in reverse.
class Writer {
  public:
    // Moves the text out at the end, so a writer serves for one run.
    std::optional<std::string> run() {
        while (!steps_.empty()) {
            // Copied before the pop, because expanding pushes onto the same vector and may
            // reallocate it.
            const Step step = steps_.back();
            steps_.pop_back();
            if (step.expression == nullptr) {
                out_ += step.text;
            } else if (!expand(*step.expression, step.precedence)) {
                return std::nullopt;
            }
        }
        return std::move(out_);
    }

    void schedule(const ps::Expression& expression, std::uint8_t precedence) {
        steps_.push_back({&expression, precedence, {}});
    }
    // The elements joined with ", ", and a lone element followed by ",".
    void schedule_elements(ps::NodeList<ps::Expression> elements, bool comma_after_single) {
        // Pushed before the element so that it comes out after it.
        if (elements.size() == 1 && comma_after_single) {
            write(",");
        }
        // The test reads `i` before decrementing it, so the body sees size - 1 down to 0 and an
        // empty list is skipped. For `a, b` the pushes are b, ", ", a, which pop as a, ", ", b.
        for (std::size_t i = elements.size(); i-- > 0;) {
            schedule(*elements[i], 0);
            if (i > 0) {
                write(", ");
            }
        }
    }

  private:
    struct Step {
        // Steps own nothing: the nodes and the viewed text must outlive the run.
        const ps::Expression* expression;  // null: write `text`
        std::uint8_t precedence;
        std::string_view text;
    };

    void write(std::string_view text) { steps_.push_back({nullptr, 0, text}); }

    bool expand(const ps::Expression& expression, std::uint8_t precedence) {
        using Kind = ps::ExpressionKind;
        switch (expression.kind) {
            case Kind::Name:
                // Appending directly is correct here: the popped step is the next piece of output,
                // and everything still on the stack comes later.
                out_ += expression.as<ps::Name>()->id;
                return true;
            case Kind::Attribute:
                return expand_attribute(*expression.as<ps::Attribute>());
            case Kind::Subscript:
                return expand_subscript(*expression.as<ps::Subscript>());
            case Kind::Call:
                return expand_call(*expression.as<ps::Call>());
            case Kind::BinOp:
                expand_binary(*expression.as<ps::BinOp>(), precedence);
                return true;
            case Kind::Starred:
                // Precedence 0 leaves the operand bare, so `*a | b` gains no parentheses.
                schedule(*expression.as<ps::Starred>()->value, 0);
                write("*");
                return true;
            case Kind::List:
                write("]");
                schedule_elements(expression.as<ps::List>()->elements, false);
                write("[");
                return true;
            case Kind::Tuple:
                // An empty tuple comes out as "()" and a single element as "(a,)".
                write(")");
                schedule_elements(expression.as<ps::Tuple>()->elements, true);
                write("(");
                return true;
            default:
                return write_atom(expression);
        }
    }

    bool write_atom(const ps::Expression& expression) {
        using Kind = ps::ExpressionKind;
        std::optional<std::string> text;
        switch (expression.kind) {
            case Kind::StringLiteral:
                // The literal helpers can also give none, for instance for a non-ASCII string, and
                // that makes the whole rendering fail just as an unsupported kind does.
                text = quoted_string(expression.as<ps::StringLiteral>()->value);
                break;
            case Kind::NumberLiteral:
                text = number_text(*expression.as<ps::NumberLiteral>());
                break;
            case Kind::BooleanLiteral:
                text = expression.as<ps::BooleanLiteral>()->value ? "True" : "False";
                break;
            case Kind::NoneLiteral:
                text = "None";
                break;
            case Kind::EllipsisLiteral:
                text = "...";
                break;
            default:
                break;
        }
        if (text) {
            out_ += *text;
        }
        return text.has_value();
    }

    bool expand_attribute(const ps::Attribute& attribute) {
        if (!is_primary(*attribute.value)) {
            return false;
        }
        // For `a.b` the pushes are "b", ".", a. The value is expanded by a later step, so a long
        // chain deepens the stack vector and not the call stack.
        write(attribute.attr);
        write(".");
        schedule(*attribute.value, 0);
        return true;
    }

    bool expand_subscript(const ps::Subscript& subscript) {
        if (!is_primary(*subscript.value)) {
            return false;
        }
        write("]");
        const auto* tuple = subscript.slice->as<ps::Tuple>();
        // A tuple index is written without its parentheses: `dict[str, int]`. The empty tuple
        // takes the other branch and keeps them, because `tuple[()]` would otherwise become
        // `tuple[]`.
        if (tuple != nullptr && !tuple->elements.empty()) {
            schedule_elements(tuple->elements, true);
        } else {
            schedule(*subscript.slice, 0);
        }
        write("[");
        schedule(*subscript.value, 0);
        return true;
    }

    bool expand_call(const ps::Call& call) {
        if (!is_primary(*call.func)) {
            return false;
        }
        write(")");
        const auto positional = call.arguments.positional;
        const auto keywords = call.arguments.keywords;
        // Keywords are pushed before the positional arguments because they come out after them.
        // For `f(a, k=v)` the pushes are ")", v, "=", "k", ", ", a, "(", f.
        for (std::size_t i = keywords.size(); i-- > 0;) {
            schedule(*keywords[i]->value, 0);
            if (keywords[i]->is_unpacking()) {
                write("**");
            } else {
                write("=");
                write(keywords[i]->arg);
            }
            // This separator precedes keyword `i` in the text, so it is left out only when that
            // keyword is the call's first argument.
            if (i > 0 || !positional.empty()) {
                write(", ");
            }
        }
        schedule_elements(positional, false);
        write("(");
        schedule(*call.func, 0);
        return true;
    }

    void expand_binary(const ps::BinOp& binary, std::uint8_t minimum) {
        const OperatorForm form = operator_form(binary.op);
        // In `(a | b) & c` the left operand is scheduled with minimum 3; `|` has 1, so the
        // parentheses are written again.
        const bool grouped = form.precedence < minimum;
        if (grouped) {
            write(")");
        }
        // The extra 1 groups a right operand of equal precedence: in `a - (b - c)` the inner 5 is
        // below 6. On the left the minimum stays 5, so `a - b - c` remains bare.
        schedule(*binary.right, static_cast<std::uint8_t>(form.precedence + 1));
        write(form.text);
        schedule(*binary.left, form.precedence);
        if (grouped) {
            write("(");
        }
    }

    std::vector<Step> steps_;
    std::string out_;
};

}  // namespace

std::optional<std::string> render(const ps::Expression& expression,
                                  std::uint8_t minimum_precedence) {
    Writer writer;
    writer.schedule(expression, minimum_precedence);
    return writer.run();
}

std::optional<std::string> elements_view(ps::NodeList<ps::Expression> elements) {
    Writer writer;
    writer.schedule_elements(elements, true);
    return writer.run();
}

}  // namespace tovra::facts::families::contract::detail
