// Test-only: the function metric rows and the contract rows of Python sources, for the oracle
// that compares them with a model over CPython's `ast` and with `ast.unparse`
// (tests/oracles/function_facts.py).
//
// Argument: the target minor version (major 3). Reads requests from standard input: a decimal
// byte count on a line of its own, then that many bytes of UTF-8 source. Answers each with one
// JSON line: null when the source is refused, else
//   {"metrics": [[name, line, column, statements, calls, locals, arguments, positional,
//                 dunder], ...],
//    "module_level": [index, ...],
//    "contracts": [[name, category, text or null, [line, column] or null, line, column,
//                   yields], ...]}
// Names and texts travel as the hexadecimal digits of their bytes (texts may hold encoded lone
// surrogates, which JSON strings cannot carry).
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "facts/families/contract/extract_contract.hpp"
#include "facts/families/function/extract_function.hpp"
#include "facts/parsing/parse_strict.hpp"
#include "facts/program/parsed_program.hpp"
#include "source_requests.hpp"

namespace {

namespace families = tovra::facts::families;
using nlohmann::json;

std::string hex(std::string_view bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(kDigits[static_cast<unsigned char>(c) & 0xf]);
    }
    return out;
}

json metric_rows(const families::function::FunctionMetricRows& found) {
    json rows = json::array();
    for (const auto& row : found.rows) {
        rows.push_back({hex(row.name), row.line, row.column, row.statement_count,
                        row.distinct_call_count, row.local_count, row.argument_count,
                        row.positional_argument_count, row.is_dunder});
    }
    return rows;
}

json contract_rows(const std::vector<families::contract::FunctionContractRow>& found) {
    json rows = json::array();
    for (const auto& row : found) {
        json text = row.annotation_text ? json(hex(*row.annotation_text)) : json(nullptr);
        json value_return = row.value_return
                                ? json::array({row.value_return->line, row.value_return->column})
                                : json(nullptr);
        rows.push_back({hex(row.name), std::string(row.category), text, value_return, row.line,
                        row.column, row.yields});
    }
    return rows;
}

std::string answer(const std::string& source, std::uint8_t minor) {
    auto parsed = tovra::facts::parsing::parse_strict(source, 3, minor);
    if (!parsed) {
        return "null";
    }
    const tovra::facts::program::ParsedProgram program(std::move(parsed).value(), 3, minor);
    const auto metrics = families::function::function_metric_rows(program);
    json out = {
        {"metrics", metric_rows(metrics)},
        {"module_level", metrics.module_level_indexes},
        {"contracts", contract_rows(families::contract::function_contract_rows(program))},
    };
    return out.dump();
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const auto minor = static_cast<std::uint8_t>(argc > 1 ? std::stoi(argv[1]) : 13);
    std::string source;
    while (tovra::oracle_tools::read_source_request(source)) {
        const std::string line = answer(source, minor) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
