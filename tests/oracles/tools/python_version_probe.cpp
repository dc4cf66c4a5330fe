// Test-only: answers whether Python sources parse strictly for each of several target versions,
// for the oracle that compares those answers with the real interpreters
// (tests/oracles/python_versions.py).
//
// Arguments: the target minor versions (major 3), for example `8 9 10 11 12 13`, after
// `--expression` to parse each source as one expression (Python's mode "eval"). Reads requests
// from standard input: a decimal byte count on a line of its own, then that many bytes of UTF-8
// source. Answers each with one line holding, for each target in argument order and separated by
// tabs, "a" (accepted) or "r <line>:<column> <message>" (refused; tabs and line breaks of the
// message become spaces).
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "facts/parsing/parse_strict.hpp"
#include "source_requests.hpp"

namespace {

template <class Parsed>
void append_outcome(const Parsed& parsed, std::string& out) {
    if (parsed) {
        out += 'a';
        return;
    }
    const auto& failure = parsed.error();
    out += "r " + std::to_string(failure.line) + ":" + std::to_string(failure.column) + " ";
    for (const char c : failure.message) {
        out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    namespace parsing = tovra::facts::parsing;
    const bool expression = argc > 1 && std::string(argv[1]) == "--expression";
    std::vector<std::uint8_t> minors;
    for (int i = expression ? 2 : 1; i < argc; ++i) {
        minors.push_back(static_cast<std::uint8_t>(std::stoi(argv[i])));
    }
    std::string source;
    std::string out;
    while (tovra::oracle_tools::read_source_request(source)) {
        out.clear();
        for (std::size_t i = 0; i < minors.size(); ++i) {
            if (i > 0) {
                out += '\t';
            }
            if (expression) {
                append_outcome(parsing::parse_expression_strict(source, 3, minors[i]), out);
            } else {
                append_outcome(parsing::parse_strict(source, 3, minors[i]), out);
            }
        }
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
