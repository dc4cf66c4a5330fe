// Test-only: lists the nodes of Python sources as `enumerate_nodes` gives them, for the oracle
// that compares them with CPython's `ast.walk` (tests/oracles/python_nodes.py).
//
// Reads requests from standard input: a decimal byte count on a line of its own, then that many
// bytes of UTF-8 source. Answers each on standard output with "ok <n>" and n lines
// "<kind> <line>:<column>-<line>:<column>" (or "<kind>" for a node without a span), or with
// "fail <line>:<column> <message>". A constant that is a run of f-string literal text carries the
// suffix " run" (the oracle needs to tell those from other constants). A target version may be
// given as arguments (default 3 13).
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "facts/facts/main/enumerate_nodes.hpp"
#include "facts/parsing/main/parse_strict.hpp"
#include "facts/syntax/detail/breadth.hpp"
#include "source_requests.hpp"

namespace {

void answer(const std::string& source, std::uint8_t major, std::uint8_t minor, std::string& out) {
    out.clear();
    const auto nodes = tovra::facts::facts::main::enumerate_nodes(source, major, minor);
    if (!nodes) {
        const auto& failure = nodes.error();
        out += "fail " + std::to_string(failure.line) + ":" + std::to_string(failure.column) + " " +
               failure.message + "\n";
        return;
    }
    // The same walk over the view, to know which constants are literal runs.
    const auto parsed = tovra::facts::parsing::main::parse_strict(source, major, minor);
    const auto view = tovra::facts::syntax::detail::breadth_first_from(
        tovra::facts::syntax::ShapeNode(parsed.value().module()));
    out += "ok " + std::to_string(nodes.value().size()) + "\n";
    for (std::size_t i = 0; i < nodes.value().size(); ++i) {
        const auto& node = nodes.value()[i];
        out += node.kind;
        if (node.span) {
            const auto& s = *node.span;
            out += " " + std::to_string(s.start_line) + ":" + std::to_string(s.start_column) + "-" +
                   std::to_string(s.end_line) + ":" + std::to_string(s.end_column);
        }
        if (view[i].kind() == tovra::facts::syntax::ShapeKind::literal_run) {
            out += " run";
        }
        out += '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const auto major = static_cast<std::uint8_t>(argc > 2 ? std::stoi(argv[1]) : 3);
    const auto minor = static_cast<std::uint8_t>(argc > 2 ? std::stoi(argv[2]) : 13);
    std::string source;
    std::string out;
    while (tovra::oracle_tools::read_source_request(source)) {
        answer(source, major, minor, out);
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
