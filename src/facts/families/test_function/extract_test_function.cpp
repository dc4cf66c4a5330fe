#include "facts/families/test_function/extract_test_function.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <initializer_list>
#include <optional>

#include "facts/bindings/binding_index.hpp"
#include "facts/bindings/expression_parts.hpp"
#include "facts/common/module_source.hpp"
#include "facts/common/enclosing_definitions.hpp"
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

// Whether the body, anything nested in it included, reads an expected value of `test_case`:
// the definition's own walk, where the body is what stands below its statement children.
bool reads_expected_attribute(const syntax::NodesWithParents& definition) {
    for (std::size_t i = 1; i < definition.nodes.size(); ++i) {
        const syntax::ShapeNode& node = definition.nodes[i];
        if (node.kind() != syntax::ShapeKind::expression) {
            continue;
        }
        const auto* attribute = node.expression().as<python_syntax::Attribute>();
        if (attribute == nullptr || !reads_expected(*attribute)) {
            continue;
        }
        std::uint32_t child = static_cast<std::uint32_t>(i);
        while (definition.parents[child] != 0) {
            child = definition.parents[child];
        }
        if (definition.nodes[child].kind() == syntax::ShapeKind::statement) {
            return true;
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

// Whether the text holds a byte outside ASCII: sixteen bytes at a time, then the rest.
bool has_non_ascii(std::string_view text) noexcept {
    std::size_t at = 0;
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        if (_mm_movemask_epi8(block) != 0) {
            return true;
        }
    }
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
}

// A word looked for in source text, by its least common byte: `anchor` is that byte's place.
struct Word {
    std::string_view text;
    std::size_t anchor;
};
constexpr Word kExpected{"expected_", 1};  // the x
constexpr Word kIf{"if", 1};               // the f
constexpr Word kMatch{"match", 4};  // the h

// Where `word` first stands in `text` from `from` on, or npos.
std::size_t find_word(std::string_view text, Word word, std::size_t from) noexcept {
    const std::size_t size = text.size();
    for (std::size_t at = from + word.anchor; at < size;) {
        const void* found = std::memchr(text.data() + at, word.text[word.anchor], size - at);
        if (found == nullptr) {
            return std::string_view::npos;
        }
        const auto hit = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        const std::size_t start = hit - word.anchor;
        if (start + word.text.size() <= size &&
            std::memcmp(text.data() + start, word.text.data(), word.text.size()) == 0) {
            return start;
        }
        at = hit + 1;
    }
    return std::string_view::npos;
}

// Whether a definition's text may hold one of some words: it holds one, or a byte outside ASCII
// (an identifier written otherwise may read as one once normalized). A definition that cannot
// hold any of them needs no walk. The text is looked at for bytes outside ASCII once at most.
class DefinitionText {
  public:
    explicit DefinitionText(std::string_view text) : text_(text) {}

    bool may_hold(std::initializer_list<Word> words) {
        if (std::any_of(words.begin(), words.end(), [this](Word word) {
                return find_word(text_, word, 0) != std::string_view::npos;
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
    bool may_hold_keyword(std::initializer_list<Word> words) {
        if (std::any_of(words.begin(), words.end(),
                        [this](Word word) { return holds_keyword(word); })) {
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

    bool holds_keyword(Word word) const noexcept {
        for (std::size_t at = find_word(text_, word, 0); at != std::string_view::npos;
             at = find_word(text_, word, at + 1)) {
            const std::size_t after = at + word.text.size();
            if (after == text_.size() || !continues_identifier(text_[after])) {
                return true;
            }
        }
        return false;
    }

    std::string_view text_;
    std::optional<bool> non_ascii_;
};

// `walk` holds the definition at `position`.
TestFunctionRow test_function_row(const syntax::NodesWithParents& walk, std::uint32_t position,
                                  const bindings::BindingIndex& index,
                                  const common::ModuleSource& located) {
    const auto& function = *walk.nodes[position].statement().as<python_syntax::FunctionDef>();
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
    // The walk of the definition, taken when a question needs it.
    std::optional<syntax::NodesWithParents> below;
    const auto definition = [&]() -> const syntax::NodesWithParents& {
        if (!below) {
            below = syntax::breadth_first_below(walk, position);
        }
        return *below;
    };
    row.reads_expected_attribute =
        text.may_hold({kExpected}) && reads_expected_attribute(definition());
    // Every conditional is written with `if` (`elif` and comprehension conditions included) or
    // `match`.
    if (text.may_hold_keyword({kIf, kMatch})) {
        row.conditional_positions =
            control_flow::test_conditional_rows(definition(), located.lines, located.text);
    }
    row.dimensions = dimension_rows(function, index, located.lines, located.text);
    return row;
}


TestFunctionRows test_function_rows(const syntax::NodesWithParents& walk,
                                    const common::EnclosingDefinitions& definitions,
                                    const common::ModuleSource& located) {
    const bindings::BindingIndex index(located.module);
    TestFunctionRows rows;
    // Plain definitions, then `async` ones, each in the order of the breadth-first walk.
    for (const std::size_t position : definitions.function_positions()) {
        const auto& function =
            *walk.nodes[position].statement().as<python_syntax::FunctionDef>();
        if (is_test_function_name(function.name)) {
            rows.push_back(test_function_row(walk, static_cast<std::uint32_t>(position), index,
                                             located));
        }
    }
    return rows;
}

}  // namespace

TestFunctionRows extract_test_functions(const python_syntax::Module& module,
                                        const positions::LineIndex& lines,
                                        std::string_view source) {
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(module);
    const common::EnclosingDefinitions definitions(walk, lines, source);
    return test_function_rows(walk, definitions, {module, lines, source});
}

TestFunctionRows extract_test_functions(const program::ProgramData& program) {
    return test_function_rows(program.module_nodes(), *program.enclosing_definitions(),
                              {program.parsed.module(), program.lines, program.parsed.source()});
}

}  // namespace tovra::facts::families::test_function
