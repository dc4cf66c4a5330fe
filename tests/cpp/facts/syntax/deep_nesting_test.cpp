// Long chains parse and walk on any thread, and over-deep nesting is refused as an ordinary parse
// failure at the place where a limit was passed: the parser reads chains in loops, recursion
// follows real nesting only, and the walkers of the node view use work lists, so neither the
// parser nor a walker of its trees can exhaust a stack.
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/class_declaration/extract_class_declaration.hpp"
#include "facts/families/comment/extract_comment.hpp"
#include "facts/families/contract/extract_contract.hpp"
#include "facts/families/control_flow/extract_control_flow.hpp"
#include "facts/families/dataclass/extract_dataclass.hpp"
#include "facts/families/declaration/extract_declaration.hpp"
#include "facts/families/evaluate_rule_call/extract_evaluate_rule_call.hpp"
#include "facts/families/function/extract_function.hpp"
#include "facts/families/hygiene/extract_hygiene.hpp"
#include "facts/families/outer_state_mutation/extract_outer_state_mutation.hpp"
#include "facts/families/parameter_mutation/extract_parameter_mutation.hpp"
#include "facts/families/project/extract_project.hpp"
#include "facts/families/reference/extract_reference.hpp"
#include "facts/families/rule_call/extract_rule_call.hpp"
#include "facts/families/rule_reference/extract_rule_reference.hpp"
#include "facts/families/test_function/extract_test_function.hpp"
#include "facts/families/test_module/extract_test_module.hpp"
#include "facts/mapping/build_mapping_rows.hpp"
#include "facts/parsing/parse_strict.hpp"
#include "facts/positions/models.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/support/annotation_oracle.hpp"
#include "facts/support/control_flow_oracle.hpp"
#include "facts/support/parameter_mutation_oracle.hpp"
#include "facts/syntax/enumerate_nodes.hpp"
#include "facts/syntax/references.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::facts::syntax {
namespace {

std::string repeated(const std::string& piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

std::string elif_chain(std::size_t count) {
    return "if a: pass  # first\n" + repeated("elif a: pass  # next\n", count);
}

std::string indented(std::size_t levels) {
    std::string out;
    for (std::size_t i = 0; i < levels; ++i) {
        out += std::string(i, ' ') + "if a:\n";
    }
    return out + std::string(levels, ' ') + "pass\n";
}

// ---- chains -------------------------------------------------------------------------------------

struct Chain {
    const char* what;
    std::string source;
    std::size_t nodes;     // in the node view, as Python's `ast.walk` counts them
    std::size_t comments;  // comment rows
};

// The chains that Python 3.13 accepts at these lengths or shorter, and far longer ones.
std::vector<Chain> chains() {
    constexpr std::size_t kLong = 30000;
    return {
        // Module, Assign, Name, then a BinOp and a Constant per term.
        {"10,000-term sum", "x = 1" + repeated(" + 1", 10000) + "  # sum\n", 2 * 10000 + 4, 1},
        // Module, If, Name, Pass, then an If, a Name and a Pass per branch.
        {"6,000-branch elif", elif_chain(6000), 3 * 6000 + 4, 6001},
        // Module, Assign, Name, Name, then a Call, an Attribute, a keyword, a Constant per call.
        {"5,000-call method chain", "x = q" + repeated(".filter(a=1)", 5000) + "  # q\n",
         4 * 5000 + 4, 1},
        {"union", "x = int" + repeated(" | int", kLong), 2 * kLong + 4, 0},
        {"attributes", "x" + repeated(".a", kLong), kLong + 3, 0},
        {"calls", "f" + repeated("()", kLong), kLong + 3, 0},
        {"subscripts", "x" + repeated("[0]", kLong), 2 * kLong + 3, 0},
        {"unary minus", repeated("-", kLong) + "x", kLong + 3, 0},
        {"mixed unary", repeated("-~+", kLong) + "x", 3 * kLong + 3, 0},
        {"not", repeated("not ", kLong) + "x", kLong + 3, 0},
        {"powers", "a" + repeated(" ** -a", kLong), 3 * kLong + 3, 0},
        {"conditional expressions", repeated("a if b else ", kLong) + "c", 3 * kLong + 3, 0},
        // Each lambda has an `arguments` node.
        {"lambdas", repeated("lambda: ", kLong) + "0", 2 * kLong + 3, 0},
        {"lambdas and conditionals", repeated("lambda x: a if b else ", kLong) + "c", 6 * kLong + 3,
         0},
        {"comparisons", "a" + repeated(" < a", kLong), kLong + 4, 0},
        {"boolean operators", "a" + repeated(" or a", kLong), kLong + 4, 0},
        {"implicit concatenation", repeated("'s' ", kLong), 3, 0},
        {"dotted import", "import a" + repeated(".a", kLong), 3, 0},
        {"attribute target", "x" + repeated(".a", kLong) + " = 1", kLong + 4, 0},
        {"value pattern", "match x:\n case a" + repeated(".a", kLong) + ": pass\n", kLong + 7, 0},
    };
}

void walk_chains() {
    for (const Chain& chain : chains()) {
        const auto nodes = enumerate_nodes(chain.source, 3, 13);
        ASSERT_TRUE(nodes.ok()) << chain.what << ": " << nodes.error().message;
        EXPECT_EQ(nodes.value().size(), chain.nodes) << chain.what;
        const auto parsed = parsing::parse_strict(chain.source, 3, 13);
        ASSERT_TRUE(parsed.ok()) << chain.what;
        const positions::LineIndex lines(parsed.value().source());
        EXPECT_EQ(families::comment::extract_comment(parsed.value().comments(),
                                                     parsed.value().source(), lines)
                      .size(),
                  chain.comments)
            << chain.what;
    }
}

TEST(DeepNesting, ChainsParseAndWalkOnTheCallingThread) {
    walk_chains();
}

TEST(DeepNesting, ChainsParseAndWalkOnWorkerThreads) {
    const std::vector<Chain> all = chains();
    const auto counts = platform::workers::parallel_map(all, [](const Chain& chain) {
        const auto nodes = enumerate_nodes(chain.source, 3, 13);
        return nodes.ok() ? nodes.value().size() : 0;
    });
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(counts[i], all[i].nodes) << all[i].what;
    }
}

// Chains where each fact family looks: definitions, their parameters, annotations (string ones
// too), decorators, bases, bodies, conditions, returns, raises, asserts and calls.
std::vector<std::string> chains_in_definitions() {
    constexpr std::size_t kLinks = 10000;
    const std::string sum = "1" + repeated(" + 1", kLinks);
    const std::string union_type = "int" + repeated(" | int", kLinks);
    const std::string method_chain = "q" + repeated(".filter(a=1)", 5000);
    const std::string dotted = "a" + repeated(".b", kLinks);
    return {
        "@" + dotted + "\n@d" + repeated("()", kLinks) + "\ndef f(a: " + union_type + " = " + sum +
            ", *b: '" + union_type + "') -> " + union_type + ":\n    x = " + sum +
            "\n    y: " + dotted + " = " + method_chain + "\n    if a: pass\n" +
            repeated("    elif a: pass\n", 6000) + "    assert a" + repeated(" and a", kLinks) +
            "\n    raise " + dotted + repeated("()", kLinks) + "\n    return " + method_chain +
            "\n",
        "class C(" + dotted + ", metaclass=" + dotted + "):\n    x: '" + union_type + "' = " + sum +
            "\n    def m(self) -> '" + dotted + "':\n        return " + repeated("-", kLinks) +
            "self if c else " + repeated("a if b else ", kLinks) + repeated("lambda: ", kLinks) +
            "0\n",
        "@dataclass\nclass D:\n    x: " + union_type + " = " + sum + "\n",
        "import " + dotted + "\nfrom " + dotted + " import b\nT = NewType('T', " + dotted +
            ")\nif __name__ == '__main__':\n    " + method_chain + "\n",
        "def test_chain():\n    assert " + dotted + " == " + sum + "\n    assert " +
            repeated("not ", kLinks) + "a\n    x = [a for a in b if (" +
            repeated("a if b else ", kLinks) + "c)]\n",
    };
}

void extract_every_family(const std::string& source) {
    auto parsed = parsing::parse_strict(source, 3, 13);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const program::ParsedProgram program(std::move(parsed).value(), 3, 13);
    const auto& module = program.parsed.module();
    const std::string_view text = program.parsed.source();
    const positions::LineIndex& lines = program.lines;
    oracles::reference_annotations(module, lines, text);
    oracles::reference_control_flow(module, lines, text);
    oracles::reference_parameter_mutations(module, lines, text);
    families::class_declaration::extract_class_declarations(program);
    families::contract::function_contract_rows(program);
    families::control_flow::extract_control_flow(program);
    families::dataclass::dataclass_rows(program);
    families::declaration::extract_module_declarations(program);
    families::evaluate_rule_call::evaluate_rule_call_rows(program);
    families::function::function_metric_rows(program);
    families::hygiene::extract_hygiene(program);
    families::outer_state_mutation::extract_outer_state_mutations(program);
    families::parameter_mutation::extract_parameter_mutations(program);
    families::project::extract_project_facts(program);
    families::project::project_facts_by_function(program);
    families::reference::reference_rows(program);
    families::rule_call::extract_rule_calls(program);
    families::rule_reference::extract_rule_references(program);
    families::test_function::extract_test_functions(program);
    families::test_module::test_module_rows(program);
    // Method chains make the index grow with their cube: a small limit keeps the test light.
    for (const bool declarations_only : {false, true}) {
        mapping::build_mapping_rows(module.body, lines, text, declarations_only,
                                    std::size_t{16} << 20);
    }
    EXPECT_TRUE(enumerate_nodes(source, 3, 13).ok());
}

TEST(DeepNesting, EveryFactFamilyTakesChainsOnTheCallingThread) {
    for (const std::string& source : chains_in_definitions()) {
        extract_every_family(source);
    }
}

TEST(DeepNesting, EveryFactFamilyTakesChainsOnWorkerThreads) {
    const std::vector<std::string> sources = chains_in_definitions();
    platform::workers::for_each_index(sources.size(),
                                      [&](std::size_t i) { extract_every_family(sources[i]); });
}

TEST(DeepNesting, ReferencePartsOfALongAttributeChain) {
    const std::string source = "a" + repeated("[0].b", 50000);
    const auto parsed = parsing::parse_expression_strict(source, 3, 13);
    ASSERT_TRUE(parsed.ok());
    const auto parts = strict_reference_parts(*parsed.value().expression());
    ASSERT_EQ(parts.size(), 50001U);
    EXPECT_EQ(parts.front(), "a");
    EXPECT_EQ(parts.back(), "b");
}

// ---- nesting ------------------------------------------------------------------------------------

struct Refusal {
    const char* what;
    std::string source;
    std::uint32_t line;  // where the limit was passed
    std::uint32_t column;
};

constexpr std::size_t kDeep = 100000;

// Sources nested past a limit. Brackets, indentation and f-strings have Python's own limits;
// the default values of lambda parameters nest without brackets and have a bound of ours.
std::vector<Refusal> too_deep() {
    return {
        {"brackets", repeated("(", kDeep), 1, 200},
        {"lists", repeated("[", kDeep) + repeated("]", kDeep), 1, 200},
        {"brackets after a chain", "x" + repeated(".a", 5000) + "(" + repeated("(-", kDeep), 1,
         10400},
        {"f-strings", repeated("f'{", 300) + "x" + repeated("}'", 300), 1, 3 * 149},
        {"indentation", indented(150), 101, 0},
        {"lambda defaults", "x = " + repeated("lambda a=", kDeep) + "0", 1, 4 + 9 * 1000},
        {"lambda defaults on a later line", "x = 1\n\n" + repeated("lambda a=", kDeep), 3,
         9 * 1000},
        {"patterns", "match x:\n case " + repeated("[", kDeep) + ": pass\n", 2, 206},
    };
}

// Deep but within every limit.
std::vector<std::string> deep_enough() {
    return {
        repeated("(", 150) + "x" + repeated(")", 150),
        repeated("(-", 199) + "x" + repeated(")", 199),
        repeated("f'{", 149) + "x" + repeated("}'", 149),
        indented(99),
        "x = " + repeated("lambda a=", 700) + "0" + repeated(": 0", 700),
        "match x:\n case " + repeated("[", 150) + repeated("]", 150) + ": pass\n",
    };
}

void check_nesting() {
    for (const Refusal& refusal : too_deep()) {
        const auto nodes = enumerate_nodes(refusal.source, 3, 13);
        ASSERT_FALSE(nodes.ok()) << refusal.what;
        EXPECT_FALSE(nodes.error().message.empty());
        EXPECT_EQ(nodes.error().line, refusal.line)
            << refusal.what << ": " << nodes.error().message;
        EXPECT_EQ(nodes.error().column, refusal.column)
            << refusal.what << ": " << nodes.error().message;
    }
    for (const std::string& source : deep_enough()) {
        const auto nodes = enumerate_nodes(source, 3, 13);
        EXPECT_TRUE(nodes.ok()) << source.substr(0, 40) << ": "
                                << (nodes.ok() ? "" : nodes.error().message);
    }
}

TEST(DeepNesting, IsRefusedWhereALimitIsPassedOnTheCallingThread) {
    check_nesting();
}

TEST(DeepNesting, IsRefusedOnWorkerThreads) {
    std::vector<std::string> sources;
    for (const Refusal& refusal : too_deep()) {
        sources.push_back(refusal.source);
    }
    const std::size_t refused_count = sources.size();
    for (std::string& source : deep_enough()) {
        sources.push_back(std::move(source));
    }
    const auto results = platform::workers::parallel_map(
        sources, [](const std::string& s) { return enumerate_nodes(s, 3, 13).ok(); });
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], i >= refused_count) << sources[i].substr(0, 40);
    }
}

// Sanitizers make every frame several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kFrameGrowth = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kFrameGrowth = 8;
#else
constexpr std::size_t kFrameGrowth = 1;
#endif
#else
constexpr std::size_t kFrameGrowth = 1;
#endif

// A thread with a small stack: everything must still come back as a value.
TEST(DeepNesting, NeedsLessThanHalfAMebibyteOfStack) {
    constexpr std::size_t kStackBytes = (std::size_t{512} << 10) * kFrameGrowth;
    std::function<void()> body = [] {
        check_nesting();
        walk_chains();
        for (const std::string& source : chains_in_definitions()) {
            extract_every_family(source);
        }
    };
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStackBytes), 0);
    pthread_t thread;
    const auto run = [](void* work) -> void* {
        (*static_cast<std::function<void()>*>(work))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

}  // namespace
}  // namespace tovra::facts::syntax
