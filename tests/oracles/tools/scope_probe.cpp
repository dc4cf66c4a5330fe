// Test-only: lists the scopes of the mutation analysis for every definition and lambda of a
// module, for the oracle that compares them with CPython's `symtable`
// (tests/oracles/mutation_scopes.py).
//
// Argument: the target minor version (major 3). Reads requests from standard input: a decimal
// byte count on a line of its own, then that many bytes of UTF-8 source. Answers each with one
// line: "r" when the source is refused, else "a" followed, for each definition and lambda in
// breadth-first order, by a tab and "<name> <line>|<local names>|<global names>|<nonlocal
// names>", each set sorted and its names joined by spaces; a lambda's name is "lambda".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "facts/mutations/scopes.hpp"
#include "facts/parsing/parse_strict.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/spans.hpp"
#include "source_requests.hpp"

namespace {

namespace ps = tovra::platform::python_syntax;
namespace syntax = tovra::facts::syntax;
namespace mutations = tovra::facts::mutations;

std::string joined(const mutations::NameSet& names) {
    std::vector<std::string_view> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    std::string out;
    for (const std::string_view name : sorted) {
        out += out.empty() ? "" : " ";
        out += name;
    }
    return out;
}

std::string scopes(const std::string& source, std::uint8_t minor) {
    const auto parsed = tovra::facts::parsing::parse_strict(source, 3, minor);
    if (!parsed) {
        return "r\n";
    }
    const auto& module = parsed.value();
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(module.module());
    const tovra::facts::positions::LineIndex lines(module.source());
    const tovra::facts::common::EnclosingDefinitions definitions(walk, lines, module.source());
    mutations::Resolver resolver(walk, definitions);
    std::string out = "a";
    for (std::uint32_t i = 0; i < walk.nodes.size(); ++i) {
        const syntax::ShapeNode& node = walk.nodes[i];
        std::string_view name;
        if (node.kind() == syntax::ShapeKind::statement) {
            if (const auto* function = node.statement().as<ps::FunctionDef>()) {
                name = function->name;
            }
        } else if (node.kind() == syntax::ShapeKind::expression &&
                   node.expression().is<ps::Lambda>()) {
            name = "lambda";
        }
        if (name.empty()) {
            continue;
        }
        const auto span = syntax::span(node, lines, module.source());
        const mutations::LocalScope& scope = resolver.ensure_local_scope(i);
        out += '\t';
        out += name;
        out += " " + std::to_string(span ? span->start_line : 0) + "|" +
               joined(scope.local_names) + "|" + joined(scope.global_names) + "|" +
               joined(scope.nonlocal_names);
    }
    return out + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const auto minor = static_cast<std::uint8_t>(argc > 1 ? std::stoi(argv[1]) : 13);
    std::string source;
    while (tovra::oracle_tools::read_source_request(source)) {
        const std::string answer = scopes(source, minor);
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
