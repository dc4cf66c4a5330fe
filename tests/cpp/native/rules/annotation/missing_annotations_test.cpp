/*
 * Runs the annotation codes over small Python modules and compares the findings with their texts
 * and positions. Lines count from 1 and columns from 0 within the source string, so adding or
 * removing a source line shifts the expected numbers. The cases cover fully annotated code, one
 * module that breaks each code, names that cannot be annotated, and values that excuse a local
 * variable.
 */
#include "native/rules/annotation/missing_annotations.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/support/evaluate.hpp"

namespace tovra::native::rules::annotation {
namespace {

using engine::Findings;
using engine::message_fault;
using testing::findings_of;

const std::vector<std::string> kCodes = {"TFA001", "TFA002", "TFA101", "TFA102", "TFA103"};

// Also covers what must not be reported: self without an annotation, and the augmented assignment
// to self.size, which binds no new name.
TEST(MissingAnnotations, AnAnnotatedModuleHasNone) {
    EXPECT_EQ(findings_of("total: int = 0\n"
                          "class Box:\n"
                          "    size: int = 1\n"
                          "    def grow(self, by: int) -> None:\n"
                          "        step: int = by\n"
                          "        self.size += step\n"
                          "def run(*args: str, **kw: int) -> int:\n"
                          "    return 0\n",
                          kCodes),
              Findings{});
}

// The literals of total and size do not excuse them; only a local such as n is let off for its
// literal value.
TEST(MissingAnnotations, EachCodeReportsItsRowsWithTheirNames) {
    const std::string source =
        "total = 0\n"                     // TFA101
        "class Box:\n"
        "    size = 1\n"                  // TFA102
        "    def grow(self, by, step):\n"  // TFA001 twice, TFA002
        "        n = -5\n"                // literal: no TFA103
        "        m = len(by)\n";          // TFA103
    const Findings expected = {
        message_fault("TFA001", "function parameter 'by' must define a type annotation", 4, 19),
        message_fault("TFA001", "function parameter 'step' must define a type annotation", 4, 23),
        message_fault("TFA002", "function 'grow' must define a return type annotation", 4, 4),
        message_fault("TFA101", "module-level variable 'total' must define a type annotation", 1,
                      0),
        message_fault("TFA102", "class attribute 'size' must define a type annotation", 3, 4),
        message_fault("TFA103",
                      "local variable 'm' must define a type annotation on first binding", 6, 8),
    };
    EXPECT_EQ(findings_of(source, kCodes), expected);
}

// An annotation of a name declared `global` or `nonlocal` is a syntax error: never asked for.
TEST(MissingAnnotations, DeclaredNamesAreNeverAskedToBeAnnotated) {
    // In add() the nonlocal line follows the assignment and still exempts it, so a declaration
    // counts for the whole function. It does not reach further: _cache is exempt in load() but
    // reported in other().
    const std::string source =
        "def load() -> dict:\n"
        "    global _cache\n"
        "    _cache = {}\n"
        "    return _cache\n"
        "def counter() -> None:\n"
        "    total = len(x)\n"  // TFA103: the outer function's local
        "    def add() -> None:\n"
        "        total = total + 1\n"
        "        nonlocal total\n"
        "def other() -> None:\n"
        "    _cache = dict()\n"  // TFA103: a local of this function
        "class Box:\n"
        "    global shared\n"
        "    shared = 1\n";
    const Findings expected = {
        message_fault("TFA103",
                      "local variable 'total' must define a type annotation on first binding", 6,
                      4),
        message_fault("TFA103",
                      "local variable '_cache' must define a type annotation on first binding", 11,
                      4),
    };
    EXPECT_EQ(findings_of(source, {"TFA102", "TFA103"}), expected);
}

TEST(MissingAnnotations, LiteralFirstBindingsNeedNoAnnotation) {
    struct Case {
        const char* value;
        bool reported;
    };
    // Signs before a number may be stacked, as in +-1j, but ~ and not make an expression that is
    // reported. An f-string counts as a literal even with a name inside; None and a list do not.
    const std::vector<Case> cases = {
        {"1", false},     {"-2.5", false},  {"+-1j", false},  {"'text'", false},
        {"f'{x}'", false}, {"b'raw'", false}, {"True", false},  {"None", true},
        {"x", true},      {"call()", true}, {"~1", true},     {"not True", true},
        {"[1]", true},
    };
    for (const auto& c : cases) {
        // The parameter and the return type are annotated and one code is asked for, so the count
        // depends on the value alone.
        const std::string source = std::string("def f(x: int) -> None:\n    value = ") + c.value +
                                   "\n";
        EXPECT_EQ(findings_of(source, {"TFA103"}).size(), c.reported ? 1u : 0u) << c.value;
    }
}

}  // namespace
}  // namespace tovra::native::rules::annotation
