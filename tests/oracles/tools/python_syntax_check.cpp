// Test-only: says whether Python sources parse, for the oracles that compare our acceptance with
// CPython's `ast.parse` (tests/oracles/python_invalid_code.py, python_mutations.py).
//
// Reads requests from standard input: a line "<byte count> <mode>" (mode "exec" for a module,
// "eval" for one expression), then that many bytes of source. Answers each on standard output
// with "ok" or "fail <line>:<column> <message>" (line breaks in the message become spaces). The
// target version may be given as arguments (default 3 13).
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "facts/parsing/main/parse_strict.hpp"

namespace {

namespace parsing = tovra::facts::parsing;

bool read_request(std::string& source, bool& expression) {
    std::string header;
    if (!std::getline(std::cin, header)) {
        return false;
    }
    const std::size_t space = header.find(' ');
    expression = space != std::string::npos && header.compare(space + 1, 4, "eval") == 0;
    const std::size_t length = std::stoul(header.substr(0, space));
    source.resize(length);
    std::cin.read(source.data(), static_cast<std::streamsize>(length));
    return static_cast<std::size_t>(std::cin.gcount()) == length;
}

template <class Parsed>
void answer(const Parsed& parsed, std::string& out) {
    if (parsed) {
        out = "ok\n";
        return;
    }
    const parsing::ParseFailure& failure = parsed.error();
    out = "fail " + std::to_string(failure.line) + ":" + std::to_string(failure.column) + " ";
    for (const char c : failure.message) {
        out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    out.push_back('\n');
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const auto major = static_cast<std::uint8_t>(argc > 2 ? std::stoi(argv[1]) : 3);
    const auto minor = static_cast<std::uint8_t>(argc > 2 ? std::stoi(argv[2]) : 13);
    std::string source;
    std::string out;
    bool expression = false;
    while (read_request(source, expression)) {
        if (expression) {
            answer(parsing::main::parse_expression_strict(source, major, minor), out);
        } else {
            answer(parsing::main::parse_strict(source, major, minor), out);
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
