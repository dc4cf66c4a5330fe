// libFuzzer target: the parser in both modes on arbitrary bytes, and the node view over every tree
// it accepts. Any crash, sanitizer report, hang or broken range is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "facts/positions/models.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/nodes.hpp"
#include "facts/syntax/spans.hpp"
#include "platform/python_syntax/parser.hpp"

namespace {

namespace ps = tovra::platform::python_syntax;
namespace view = tovra::facts::syntax;

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// The oldest target the version checks know: every construct they know is checked (the tree is
// the same for every target).
constexpr ps::PythonVersion kOldestChecked{3, 7};

void check_errors(const ps::ParseResult& parsed, std::size_t size) {
    for (const auto errors : {parsed.syntax_errors(), parsed.unsupported_syntax_errors()}) {
        for (const ps::SyntaxError& error : errors) {
            require(error.range.start <= error.range.end && error.range.end <= size);
            require(!error.message.empty());
        }
    }
}

void walk(const ps::ParsedModule& parsed) {
    const std::string_view source = parsed.source();
    const tovra::facts::positions::LineIndex lines(source);
    for (const view::ShapeNode& node :
         view::breadth_first_from(view::ShapeNode(parsed.module()))) {
        require(!view::kind_name(node).empty());
        if (const auto range = view::node_range(node)) {
            require(range->start <= range->end && range->end <= source.size());
        }
        (void)view::span(node, lines, source);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const ps::ParsedModule module = ps::parse_module(source, kOldestChecked);
    check_errors(module, size);
    if (module.syntax_errors().empty()) {
        walk(module);
    }
    const ps::ParsedExpression expression = ps::parse_expression(source, kOldestChecked);
    check_errors(expression, size);
    require(expression.syntax_errors().empty() == (expression.expression() != nullptr));
    return 0;
}
