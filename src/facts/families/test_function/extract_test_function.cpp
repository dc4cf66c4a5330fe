#include "facts/families/test_function/extract_test_function.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "facts/bindings/binding_index.hpp"
#include "facts/bindings/expression_parts.hpp"
#include "facts/common/module_source.hpp"
#include "facts/common/statement_order.hpp"
#include "facts/families/control_flow/test_conditionals.hpp"
#include "facts/families/test_function/detail/parametrize.hpp"
#include "facts/families/test_function/dimensions.hpp"
#include "facts/naming/names.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::test_function {
namespace {

namespace python_syntax = platform::python_syntax;

// The annotation of the regular parameter `test_case` when it is a bare name.
std::optional<std::string> test_case_annotation(const python_syntax::Parameters& parameters) {
    for (const python_syntax::Parameter* parameter : parameters.args) {
        if (parameter->name != "test_case") {
            continue;
        }
        const auto* name = parameter->annotation == nullptr
                               ? nullptr
                               : parameter->annotation->as<python_syntax::Name>();
        return name == nullptr ? std::nullopt : std::optional<std::string>(name->id);
    }
    return std::nullopt;
}

// The first decorator that calls what reads as `pytest.mark.parametrize`.
const python_syntax::Call* first_parametrize(const python_syntax::FunctionDef& function) {
    for (const python_syntax::Decorator* decorator : function.decorators) {
        const auto* call = decorator->expression->as<python_syntax::Call>();
        if (call != nullptr && naming::decorator_name(*call) == "pytest.mark.parametrize") {
            return call;
        }
    }
    return nullptr;
}

// `test_case.expected_x`, `test_case.a.expected_x`: an attribute named "expected_..." (more
// than the prefix) over a chain of attributes that starts at the name `test_case`.
bool reads_expected(const python_syntax::Attribute& attribute) {
    constexpr std::string_view kPrefix = "expected_";
    if (attribute.attr.size() < kPrefix.size() || !naming::starts_with(attribute.attr, kPrefix)) {
        return false;
    }
    const python_syntax::Expression* at = attribute.value;
    while (const auto* inner = at->as<python_syntax::Attribute>()) {
        at = inner->value;
    }
    const auto* root = at->as<python_syntax::Name>();
    return root != nullptr && root->id == "test_case";
}

// Whether the body, anything nested in it included, reads an expected value of `test_case`.
bool reads_expected_attribute(const python_syntax::FunctionDef& function) {
    for (const python_syntax::Statement* statement : function.body) {
        for (const syntax::ShapeNode& node :
             syntax::breadth_first_from(syntax::ShapeNode(*statement))) {
            if (node.kind() != syntax::ShapeKind::expression) {
                continue;
            }
            const auto* attribute = node.expression().as<python_syntax::Attribute>();
            if (attribute != nullptr && reads_expected(*attribute)) {
                return true;
            }
        }
    }
    return false;
}

// The source text of a definition, decorators included.
std::string_view text_of(const python_syntax::FunctionDef& function, std::string_view source) {
    const std::size_t start = std::min<std::size_t>(function.range.start, source.size());
    const std::size_t end = std::min<std::size_t>(function.range.end, source.size());
    return source.substr(start, end > start ? end - start : 0);
}

// Whether the text holds a byte outside ASCII: eight bytes at a time, then the rest.
bool has_non_ascii(std::string_view text) noexcept {
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        if ((word & kHighBits) != 0) {
            return true;
        }
    }
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
}

// Whether a definition's text may hold one of some words: it holds one, or a byte outside ASCII
// (an identifier written otherwise may read as one once normalized). A definition that cannot
// hold any of them needs no walk. The text is looked at for bytes outside ASCII once at most.
class DefinitionText {
  public:
    explicit DefinitionText(std::string_view text) : text_(text) {}

    bool may_hold(std::initializer_list<std::string_view> words) {
        if (std::any_of(words.begin(), words.end(), [this](std::string_view word) {
                return text_.find(word) != std::string_view::npos;
            })) {
            return true;
        }
        if (!non_ascii_) {
            non_ascii_ = has_non_ascii(text_);
        }
        return *non_ascii_;
    }

    // The same for keywords: only a word that no identifier character follows counts, since a
    // keyword ends where an identifier would go on ("diff" and "modify" hold no `if`).
    bool may_hold_keyword(std::initializer_list<std::string_view> words) {
        if (std::any_of(words.begin(), words.end(),
                        [this](std::string_view word) { return holds_keyword(word); })) {
            return true;
        }
        if (!non_ascii_) {
            non_ascii_ = has_non_ascii(text_);
        }
        return *non_ascii_;
    }

  private:
    static bool continues_identifier(char byte) noexcept {
        const auto value = static_cast<unsigned char>(byte);
        return value >= 0x80 || value == '_' || (value >= '0' && value <= '9') ||
               (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z');
    }

    bool holds_keyword(std::string_view word) const noexcept {
        for (std::size_t at = text_.find(word); at != std::string_view::npos;
             at = text_.find(word, at + 1)) {
            const std::size_t after = at + word.size();
            if (after == text_.size() || !continues_identifier(text_[after])) {
                return true;
            }
        }
        return false;
    }

    std::string_view text_;
    std::optional<bool> non_ascii_;
};

TestFunctionRow test_function_row(const python_syntax::FunctionDef& function,
                                  const bindings::BindingIndex& index,
                                  const common::ModuleSource& located) {
    TestFunctionRow row;
    row.name = std::string(function.name);
    const LinePosition at = located.start(static_cast<const python_syntax::Statement&>(function));
    row.line = at.line;
    row.column = at.column;
    row.argument_names = bindings::plain_argument_names(*function.parameters);
    row.test_case_annotation = test_case_annotation(*function.parameters);
    if (const python_syntax::Call* call = first_parametrize(function)) {
        row.parametrize = detail::parametrize_row(*call, located.lines, located.text);
    }
    DefinitionText text(text_of(function, located.text));
    row.reads_expected_attribute =
        text.may_hold({"expected_"}) && reads_expected_attribute(function);
    // Every conditional is written with `if` (`elif` and comprehension conditions included) or
    // `match`.
    if (text.may_hold_keyword({"if", "match"})) {
        const python_syntax::Statement* const definition[] = {&function};
        row.conditional_positions =
            control_flow::test_conditional_rows(definition, located.lines, located.text);
    }
    row.dimensions = dimension_rows(function, index, located.lines, located.text);
    return row;
}

}  // namespace

TestFunctionRows extract_test_functions(const python_syntax::Module& module,
                                        const positions::LineIndex& lines,
                                        std::string_view source) {
    const common::ModuleSource located{module, lines, source};
    const bindings::BindingIndex index(module);
    TestFunctionRows rows;
    const auto statements = common::statements_breadth_first(module);
    for (const bool is_async : {false, true}) {
        for (const python_syntax::Statement* statement : statements) {
            const auto* function = statement->as<python_syntax::FunctionDef>();
            if (function != nullptr && function->is_async == is_async &&
                is_test_function_name(function->name)) {
                rows.push_back(test_function_row(*function, index, located));
            }
        }
    }
    return rows;
}

TestFunctionRows extract_test_functions(const program::ProgramData& program) {
    const python_syntax::Module& module = program.parsed.module();
    const common::ModuleSource located{module, program.lines, program.parsed.source()};
    const bindings::BindingIndex index(module);
    const syntax::NodesWithParents& walk = program.module_nodes();
    TestFunctionRows rows;
    // Plain definitions, then `async` ones, each in the order of the breadth-first walk.
    for (const std::size_t position : program.enclosing_definitions()->function_positions()) {
        const auto& function =
            *walk.nodes[position].statement().as<python_syntax::FunctionDef>();
        if (is_test_function_name(function.name)) {
            rows.push_back(test_function_row(function, index, located));
        }
    }
    return rows;
}

}  // namespace tovra::facts::families::test_function
