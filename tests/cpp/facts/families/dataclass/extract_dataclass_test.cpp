/*
 * Checks the rows made for dataclasses at the top level of a module. A row holds the class name,
 * its annotated fields, the place of `class` below the decorators, whether the class is frozen,
 * and whether the decorator is the bare name `dataclass`.
 */
#include "facts/families/dataclass/extract_dataclass.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"

namespace tovra::facts::families::dataclass {
namespace {

// The parse is a temporary that ends with this return, so the rows must not view it.
std::vector<DataclassRow> dataclasses_of(std::string_view source) {
    return ParsedSource(source).extract(
        [](const auto&... input) { return dataclass_rows(input...); });
}

TEST(DataclassRows, FieldsFrozenAndPlainDecorator) {
    using Rows = std::vector<DataclassRow>;
    // Fields need an annotation and a plain name, so `z = 1` and `self.q: int` are left out while
    // `(w): int` counts. Frozen takes the literal `True`; `1` or a variable does not do, and of
    // two `frozen` keywords the first decides.
    const std::pair<std::string, Rows> cases[] = {
        {"@dataclass(frozen=True)\n"
         "class P:\n"
         "    x: int\n"
         "    y: int = 0\n"
         "    z = 1\n"
         "    (w): int\n"
         "    self.q: int\n"
         "    def m(self): pass\n"
         "    class N:\n"
         "        inner: int\n",
         {{"P", {"x", "y", "w"}, 2, 0, true, true}}},
        {"@dataclasses.dataclass(frozen=FROZEN)\nclass Q: pass\n", {{"Q", {}, 2, 0, false, false}}},
        {"@dataclass\nclass S: pass\n", {{"S", {}, 2, 0, false, true}}},
        {"@dataclass(frozen=1)\nclass S: pass\n", {{"S", {}, 2, 0, false, true}}},
        {"@dataclass(eq=False, frozen=False, frozen=True)\nclass S: pass\n",
         {{"S", {}, 2, 0, false, true}}},
        // The first decorator named like a dataclass decides; the others are not looked at.
        {"@other\n@pydantic.dataclasses.dataclass\n@dataclass(frozen=True)\nclass R: pass\n",
         {{"R", {}, 4, 0, false, false}}},
        {"@my_dataclass(frozen=True)\nclass M: pass\n", {{"M", {}, 2, 0, true, false}}},
        {"class Plain:\n    x: int\n", {}},
        // Top-level classes only, in body order.
        {"def f():\n    @dataclass\n    class Local: pass\n"
         "@dataclass\nclass B: pass\nif x:\n    @dataclass\n    class C: pass\n"
         "@dataclass\nclass A: pass\n",
         {{"B", {}, 5, 0, false, true}, {"A", {}, 10, 0, false, true}}},
    };
    for (const auto& [source, rows] : cases) {
        EXPECT_EQ(dataclasses_of(source), rows) << source;
    }
}

}  // namespace
}  // namespace tovra::facts::families::dataclass
