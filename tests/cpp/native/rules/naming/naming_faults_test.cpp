/*
 * Runs the naming rules TFN001 to TFN004 over short Python sources and compares the findings, or
 * the error of the whole request, with what is expected. A contract pairs a glob for function
 * names with a behaviour text, and with_contracts puts the contracts into the context that is
 * evaluated with the source and the codes. TFN001 answers for no-return, TFN002 for returns-bool,
 * TFN003 for returns-value and TFN004 for returns-iterator. A function bound to two different
 * behaviours fails the request, so no findings come back at all.
 */
#include "native/rules/naming/naming_faults.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/support/evaluate.hpp"

namespace tovra::native::rules::naming {
namespace {

using engine::Findings;
using engine::NamingContract;
using engine::NativeFaultRow;
using engine::NativeRuleContext;

// The path set here is quoted in the expected conflict messages, so the two must change together.
NativeRuleContext with_contracts(std::vector<NamingContract> contracts) {
    NativeRuleContext context;
    context.scope = "root";
    context.path = "pkg/mod.py";
    context.naming_contracts = std::move(contracts);
    return context;
}

// Builds an expected row with its fourth field left empty, as the naming rules are expected to
// leave it. Lines count from 1 and columns from 0.
NativeFaultRow finding(std::string code, std::string message, std::string remediation,
                       std::uint32_t line, std::uint32_t column) {
    return {std::move(code), std::move(message), std::move(remediation), std::nullopt, line,
            column};
}

// One source run under one contract and one code. An empty expected list means that the code must
// stay silent, and the label tells the cases apart when one fails.
struct ContractCase {
    std::string label;
    std::string source;
    NamingContract contract;
    std::string code;
    Findings expected;
};

// The advice for returns-value depends on the name: get_value is answered with this text, to_json
// with the next one.
constexpr const char* kValueGet =
    "Return the queried value (including an optional value when absence is valid), or rename a "
    "command for its action, such as initialize_cache, populate_cache, or update_cache.";
constexpr const char* kValueOther =
    "Return the converted representation, or rename a side-effecting operation to describe its "
    "destination, such as write_json or export_json.";
constexpr const char* kNoReturn =
    "Remove the meaningful return and raise on invalid input, or rename the value-producing "
    "function as a query such as is_valid or get_validation_result.";

// The suggestion follows the prefix of the function name: has_rows becomes count_rows, can_merge
// becomes "explain_merge or merge_reason", and supports_x becomes "supported_x or capabilities".
// For is_ready the prefix is dropped, giving "read_ready or current_ready", and a name without a
// prefix, such as ok, is used whole.
std::string predicate_remediation(const std::string& suggestion) {
    return "Return bool (or TypeGuard/TypeIs), or rename the function to describe the value it "
           "returns, such as " +
           suggestion + ".";
}

// The caller passes what is left after iter_, so iter_rows leads to collect_rows. A name without
// that prefix goes in whole: rows_iter leads to collect_rows_iter.
std::string iterator_remediation(const std::string& name) {
    return "Return an iterator or generator, or rename an eager collection function with a name "
           "such as collect_" +
           name + ".";
}

TEST(NamingFaults, EachBehaviourAndRemediationBranch) {
    // The "kept" cases fix what is let through. A function with no annotation is not reported
    // (is_d, to_b, iter_b), and a body that yields counts as an iterator even when it declares int
    // (iter_a). For no-return the annotation does not matter: a bare return under "-> int" is
    // fine.
    const std::vector<ContractCase> cases = {
        {"no-return with a value",
         "def set_x(v):\n    if v:\n        return None\n    return v\n",
         {"set_*", "no-return"},
         "TFN001",
         {finding("TFN001", "function 'set_x' uses a no-return name but returns a meaningful value",
                  kNoReturn, 4, 4)}},
        {"no-return with bare returns",
         "def set_x(v) -> int:\n    return\n",
         {"set_*", "no-return"},
         "TFN001",
         {}},
        {"predicate has_",
         "def has_rows() -> int:\n    return 1\n",
         {"has_*", "returns-bool"},
         "TFN002",
         {finding("TFN002", "function 'has_rows' uses a predicate name but declares 'int'",
                  predicate_remediation("count_rows"), 1, 0)}},
        {"predicate can_",
         "def can_merge() -> str: ...\n",
         {"can_*", "returns-bool"},
         "TFN002",
         {finding("TFN002", "function 'can_merge' uses a predicate name but declares 'str'",
                  predicate_remediation("explain_merge or merge_reason"), 1, 0)}},
        {"predicate supports_",
         "def supports_x() -> list[str]: ...\n",
         {"supports_*", "returns-bool"},
         "TFN002",
         {finding("TFN002", "function 'supports_x' uses a predicate name but declares 'list[str]'",
                  predicate_remediation("supported_x or capabilities"), 1, 0)}},
        {"predicate is_",
         "def is_ready() -> None: ...\n",
         {"is_*", "returns-bool"},
         "TFN002",
         {finding("TFN002", "function 'is_ready' uses a predicate name but declares 'None'",
                  predicate_remediation("read_ready or current_ready"), 1, 0)}},
        {"predicate without prefix",
         "async def ok() -> int: ...\n",
         {"ok", "returns-bool"},
         "TFN002",
         {finding("TFN002", "function 'ok' uses a predicate name but declares 'int'",
                  predicate_remediation("read_ok or current_ok"), 1, 0)}},
        {"predicate kept",
         "def is_a() -> bool: ...\ndef is_b() -> TypeGuard[int]: ...\n"
         "def is_c() -> TypeIs[int]: ...\ndef is_d(): ...\n",
         {"is_*", "returns-bool"},
         "TFN002",
         {}},
        {"value get_",
         "def get_value() -> None: ...\n",
         {"get_*", "returns-value"},
         "TFN003",
         {finding("TFN003", "function 'get_value' uses a value-producing name but declares 'None'",
                  kValueGet, 1, 0)}},
        {"value other",
         "def to_json() -> Never: ...\n",
         {"to_*", "returns-value"},
         "TFN003",
         {finding("TFN003", "function 'to_json' uses a value-producing name but declares 'Never'",
                  kValueOther, 1, 0)}},
        {"value kept",
         "def to_a() -> int: ...\ndef to_b(): ...\n",
         {"to_*", "returns-value"},
         "TFN003",
         {}},
        {"iterator iter_",
         "def iter_rows() -> list[int]: ...\n",
         {"iter_*", "returns-iterator"},
         "TFN004",
         {finding("TFN004", "function 'iter_rows' uses an iterator name but declares 'list[int]'",
                  iterator_remediation("rows"), 1, 0)}},
        {"iterator without prefix",
         "def rows_iter() -> int: ...\n",
         {"*_iter", "returns-iterator"},
         "TFN004",
         {finding("TFN004", "function 'rows_iter' uses an iterator name but declares 'int'",
                  iterator_remediation("rows_iter"), 1, 0)}},
        {"iterator kept",
         "def iter_a() -> int:\n    yield 1\ndef iter_b(): ...\n"
         "def iter_c() -> Iterator[int]: ...\n"
         "def iter_d() -> typing.AsyncGenerator[int, None]: ...\n",
         {"iter_*", "returns-iterator"},
         "TFN004",
         {}},
        {"behaviour of another code",
         "def is_x() -> int: ...\n",
         {"is_*", "returns-bool"},
         "TFN003",
         {}},
        {"behaviour text not accepted",
         "def is_x() -> int: ...\n",
         {"is_*", "Returns-Bool"},
         "TFN002",
         {}},
        {"underscore behaviour text",
         "def is_x() -> int: ...\n",
         {"is_*", "returns_bool"},
         "TFN002",
         {}},
    };
    // Each case runs alone, with a single contract and a single code. The last three therefore
    // show that a code ignores the behaviours of other codes, and that a behaviour text must match
    // exactly: neither "Returns-Bool" nor "returns_bool" has any effect.
    for (const auto& c : cases) {
        EXPECT_EQ(testing::findings_in(c.source, {c.code}, with_contracts({c.contract})),
                  c.expected)
            << c.label;
    }
}

TEST(NamingFaults, AnUnwrittenAnnotationReadsAsMissing) {
    // The annotation is there but has no text to quote, so the message says 'missing'. This
    // differs from a function without any annotation, which gets no finding.
    const auto findings = testing::findings_in("def is_x() -> -1: ...\n", {"TFN002"},
                                               with_contracts({{"is_*", "returns-bool"}}));
    ASSERT_EQ(findings.size(), 1U);
    EXPECT_EQ(findings[0].message, "function 'is_x' uses a predicate name but declares 'missing'");
}

TEST(NamingFaults, ConflictingContractsFailTheRequestListedByGlob) {
    // get_value matches both globs. The message lists them sorted, not in the order given here:
    // '*' sorts before 'g', so '*_value' comes first.
    const auto context = with_contracts({{"get_*", "returns-value"}, {"*_value", "returns-bool"}});
    // The conflict is between returns-value and returns-bool, yet TFN001 and TFN004, which answer
    // for neither, must fail in the same way.
    for (const std::string code : {"TFN001", "TFN002", "TFN003", "TFN004"}) {
        // A predicate finding comes first; the conflict in a later function discards it.
        const auto result = testing::evaluate("def is_a() -> int: ...\ndef get_value(): ...\n",
                                              {"TFH004", code}, context);
        ASSERT_FALSE(result) << code;
        EXPECT_EQ(result.error(),
                  "Conflicting contracts for function 'get_value' at pkg/mod.py: '*_value' "
                  "(returns-bool), 'get_*' (returns-value).");
    }
    // Without a naming code the conflict goes unnoticed.
    EXPECT_TRUE(testing::evaluate("def get_value(): ...\n", {"TFS010"}, context));
}

TEST(NamingFaults, AgreeingContractsBindOnce) {
    // is_ready matches all three globs. Two agree on returns-bool and count as one, and the
    // unknown behaviour "no-such" is ignored, so there is neither a conflict nor a second finding.
    const auto context = with_contracts(
        {{"is_*", "returns-bool"}, {"*_ready", "returns-bool"}, {"is_*", "no-such"}});
    const auto findings = testing::findings_in("def is_ready() -> int: ...\n", {"TFN002"}, context);
    EXPECT_EQ(findings.size(), 1U);
}

TEST(NamingFaults, TheFirstConflictingFunctionIsNamed) {
    const auto context = with_contracts({{"a*", "returns-bool"}, {"*b", "returns-value"}});
    // All three names match both "a*" and "*b". The error names only ab, the first in the source.
    const auto result = testing::evaluate("def ab(): ...\ndef axb(): ...\nasync def a_b(): ...\n",
                                          {"TFN001"}, context);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "Conflicting contracts for function 'ab' at pkg/mod.py: '*b' (returns-value), 'a*' "
              "(returns-bool).");
}

TEST(NamingFaults, FourCodesOfOneRequestEachReportTheirOwnFunctions) {
    const auto context = with_contracts({{"set_*", "no-return"},
                                         {"is_*", "returns-bool"},
                                         {"get_*", "returns-value"},
                                         {"iter_*", "returns-iterator"}});
    // TFN004 is asked for twice, and the codes are not in numeric order, to show that the findings
    // follow the request and not the source.
    const auto findings = testing::findings_in(
        "def iter_a() -> int: ...\ndef get_a() -> None: ...\ndef is_a() -> int: ...\n"
        "def set_a():\n    return 1\n",
        {"TFN004", "TFN001", "TFN003", "TFN002", "TFN004"}, context);
    std::vector<std::string> reported;
    for (const auto& finding : findings) {
        reported.push_back(finding.code + " " + std::to_string(finding.line));
    }
    EXPECT_EQ(reported, (std::vector<std::string>{"TFN004 1", "TFN001 5", "TFN003 2", "TFN002 3",
                                                  "TFN004 1"}));
}

TEST(NamingFaults, NoFunctionsNoFindingsWhateverTheContracts) {
    // Both contracts match every name and disagree, but a conflict needs a function that binds to
    // both, and the source defines none.
    const auto context = with_contracts({{"*", "returns-bool"}, {"*", "no-return"}});
    EXPECT_TRUE(testing::findings_in("x = 1\n", {"TFN001", "TFN002"}, context).empty());
}

// Names are passed over by the ASCII head of the globs before they are decoded: heads that stop
// at a class, a wildcard or a character outside ASCII still bind every name they match.
TEST(NamingFaults, GlobHeadsPassOverOnlyNamesThatCannotMatch) {
    struct Case {
        std::string glob;
        std::string name;
        bool bound;
    };
    // The head of "is_*" is "is_", which rules out "iss_ready" and the too short "i". "[i]s_*" and
    // "?s_*" have an empty head, so every name goes on to the full match. For "isé*" the head is
    // only "is": "ise_ready" gets past it and is refused by the full match. A glob without
    // wildcards must still equal the whole name, so "is_ready_" is not bound.
    const std::vector<Case> cases = {
        {"is_*", "is_ready", true},       {"is_*", "iss_ready", false},
        {"is_*", "i", false},             {"[i]s_*", "is_ready", true},
        {"?s_*", "as_ready", true},       {"*_ready", "is_ready", true},
        {"é_*", "é_ready", true},         {"é_*", "e_ready", false},
        {"isé*", "isé_ready", true},      {"isé*", "ise_ready", false},
        {"is_ready", "is_ready", true},   {"is_ready", "is_ready_", false},
    };
    for (const auto& c : cases) {
        const auto context = with_contracts({{c.glob, "returns-bool"}});
        // The function declares int, which returns-bool does not accept, so the number of findings
        // tells whether the glob was bound.
        const auto findings =
            testing::findings_in("def " + c.name + "() -> int: ...\n", {"TFN002"}, context);
        EXPECT_EQ(findings.size(), c.bound ? 1U : 0U) << c.glob << " " << c.name;
    }
}

}  // namespace
}  // namespace tovra::native::rules::naming
