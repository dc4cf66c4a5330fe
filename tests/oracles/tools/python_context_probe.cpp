// Test-only: lists the expression context of every node of the node view that has one (Name,
// Attribute, Subscript, Starred, List and Tuple), for the oracle that compares them with CPython's
// `ast` (tests/oracles/python_contexts.py).
//
// Argument: the target minor version (major 3). Reads requests from standard input: a decimal
// byte count on a line of its own, then that many bytes of UTF-8 source. Answers each with one
// line: "r" when the source is refused, else "a" followed, for each such node in breadth-first
// order, by a tab and "<kind> <line>:<column>-<line>:<column> <context>".
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "facts/parsing/parse_strict.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/nodes.hpp"
#include "facts/syntax/spans.hpp"
#include "source_requests.hpp"

namespace {

namespace syntax = tovra::facts::syntax;

std::string position(std::uint32_t line, std::uint32_t column) {
    return std::to_string(line) + ":" + std::to_string(column);
}

std::string contexts(const std::string& source, std::uint8_t minor) {
    const auto parsed = tovra::facts::parsing::parse_strict(source, 3, minor);
    if (!parsed) {
        return "r\n";
    }
    const auto& module = parsed.value();
    const tovra::facts::positions::LineIndex lines(module.source());
    std::string out = "a";
    for (const syntax::ShapeNode& node :
         syntax::breadth_first_from(syntax::ShapeNode(module.module()))) {
        const auto context = syntax::expression_context(node);
        if (!context) {
            continue;
        }
        out += '\t';
        out += syntax::kind_name(node);
        if (const auto span = syntax::span(node, lines, module.source())) {
            out += " " + position(span->start_line, span->start_column) + "-" +
                   position(span->end_line, span->end_column);
        }
        out += ' ';
        out += syntax::context_name(*context);
    }
    return out + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const auto minor = static_cast<std::uint8_t>(argc > 1 ? std::stoi(argv[1]) : 13);
    std::string source;
    while (tovra::oracle_tools::read_source_request(source)) {
        const std::string answer = contexts(source, minor);
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
