// Test-only: answers whether Python sources parse strictly for each of several target versions,
// for the oracle that compares those answers with the real interpreters
// (tests/oracles/python_versions.py).
//
// Arguments: the target minor versions (major 3), for example `8 9 10 11 12 13`. Reads requests
// from standard input: a decimal byte count on a line of its own, then that many bytes of UTF-8
// source. Answers each with one line holding, for each target in argument order and separated by
// tabs, "a" (accepted) or "r <line>:<column> <message>" (refused; tabs and line breaks of the
// message become spaces).
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "facts/parsing/main/parse_strict.hpp"
#include "source_requests.hpp"

namespace {

void append_outcome(const std::string& source, std::uint8_t minor, std::string& out) {
    const auto parsed = tovra::facts::parsing::main::parse_strict(source, 3, minor);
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
    std::vector<std::uint8_t> minors;
    for (int i = 1; i < argc; ++i) {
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
            append_outcome(source, minors[i], out);
        }
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
