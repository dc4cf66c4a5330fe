// Times our tokenizer over a corpus of Python files: reads the paths from standard input, loads
// every file, then tokenizes all of them (values of literals and names included, as a parser
// would ask for them) and prints one JSON line with files, bytes, tokens and seconds (the best of
// a few rounds). bench/python_syntax/compare_tokenizers.py runs it beside CPython's tokenize.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files/read_file.hpp"
#include "platform/python_syntax/literal_values.hpp"
#include "platform/python_syntax/tokenizer.hpp"

namespace syntax = tovra::platform::python_syntax;

namespace {

// Tokenizes one source; returns the number of tokens (and keeps the values from being optimised
// away through the checksum).
std::size_t tokenize(const std::string& source, std::size_t& checksum) {
    syntax::Tokenizer tokenizer(source);
    std::size_t count = 0;
    std::string value;
    while (true) {
        const syntax::Token token = tokenizer.next();
        ++count;
        if (token.kind == syntax::TokenKind::end_marker || token.kind == syntax::TokenKind::error) {
            break;
        }
        if (token.kind == syntax::TokenKind::string ||
            token.kind == syntax::TokenKind::fstring_middle) {
            value.clear();
            syntax::append_string_value(source, token, value);
            checksum += value.size();
        } else if (token.kind == syntax::TokenKind::number) {
            checksum += syntax::number_value(source, token).integer;
        }
    }
    return count + tokenizer.comments().size();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<std::string> sources;
    std::size_t bytes = 0;
    std::string path;
    while (std::getline(std::cin, path)) {
        if (auto source = tovra::platform::files::read_regular_file(path)) {
            bytes += source->size();
            sources.push_back(std::move(*source));
        }
    }
    double best = 1e300;
    std::size_t tokens = 0;
    std::size_t checksum = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        tokens = 0;
        for (const auto& source : sources) {
            tokens += tokenize(source, checksum);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    std::printf("{\"files\": %zu, \"bytes\": %zu, \"tokens\": %zu, \"seconds\": %.6f, \"checksum\": %zu}\n",
                sources.size(), bytes, tokens, best, checksum);
    return 0;
}
