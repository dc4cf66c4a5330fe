/*
 * Checks statements_breadth_first against a plain model: a breadth-first walk over all shape nodes
 * of the module, from which only the statements are kept. Both must give the same statements in
 * the same order, on a generated source with a wide top level and deep nesting.
 */
#include "facts/common/statement_order.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/syntax/breadth.hpp"
#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::common {
namespace {

using syntax::ShapeKind;
using syntax::ShapeNode;

// Wide levels and statements nested in every kind of block: classes, functions, branches with
// `elif` and `else`, loops with `else`, handlers, `finally`, cases, `with`.
std::string wide_and_nested_source() {
    std::string source;
    // Each assignment also holds a call, an attribute and a list, so the full walk meets many
    // nodes that are no statements.
    for (int i = 0; i < 1500; ++i) {
        source += "x" + std::to_string(i) + " = f(a, b.c, [d, e])\n";
    }
    source +=
        "class C(B, metaclass=M):\n"
        "    def m(self, x=lambda: 0):\n"
        "        if x:\n            y = 1\n        elif z:\n            w = 2\n"
        "        else:\n            pass\n"
        "try:\n    t = 1\nexcept E as e:\n    u = 2\nelse:\n    v = 3\nfinally:\n    s = 4\n"
        "match q:\n    case [1, *rest] if rest:\n        r = 5\n    case _:\n        pass\n"
        "with open(p) as h, g():\n    for i in h:\n        while i:\n            break\n"
        "        else:\n            w = 6\n    else:\n        f = 7\n"
        "def outer():\n    class Inner:\n        if a: pass\n        elif b:\n            def g(): "
        "pass\n"
        "try:\n    pass\nexcept* E:\n    if c:\n        pass\n";
    return source;
}

TEST(StatementsBreadthFirst, KeepTheOrderOfTheWholeList) {
    const auto parsed = platform::python_syntax::parse_module(wide_and_nested_source());
    ASSERT_TRUE(parsed.ok());
    // Pointers compare by identity, so two statements with equal text are still told apart. They
    // point into the parse, which stays alive until the comparison is done.
    std::vector<const platform::python_syntax::Statement*> expected;
    for (const ShapeNode& node : syntax::breadth_first_from(ShapeNode(parsed.module()))) {
        if (node.kind() == ShapeKind::statement) {
            expected.push_back(&node.statement());
        }
    }
    EXPECT_EQ(statements_breadth_first(parsed.module()), expected);
}

}  // namespace
}  // namespace tovra::facts::common
