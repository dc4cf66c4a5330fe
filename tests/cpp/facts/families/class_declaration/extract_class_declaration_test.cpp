/*
 * Checks the rows that extract_class_declarations gives for the classes of a parsed source: their
 * order, positions, bases, decorators and direct methods. The table test turns each row into one
 * line of text and compares whole lists, so a missing, extra or misplaced class fails too. The
 * last test compares the method rows themselves, since the one-line form leaves out a method's
 * owner.
 */
#include "facts/families/class_declaration/extract_class_declaration.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"

namespace tovra::facts::families::class_declaration {
namespace {

// The rows of a source with the parse they point into (a method's owner names its class by a
// view of the source).
struct Classes {
    explicit Classes(std::string_view source)
        : parsed(source), rows(extract_class_declarations(parsed.program)) {}

    // Must stay declared before rows: members are initialised in declaration order, and rows is
    // built from parsed.program.
    ParsedSource parsed;
    ClassDeclarationRows rows;
};

// Joins with commas and no spaces; an empty list gives an empty text, seen as "()" or "@[]" in the
// expected lines.
template <class Name>
std::string joined(const std::vector<Name>& names) {
    std::string text;
    for (const Name& name : names) {
        text += (text.empty() ? "" : ",") + std::string(name);
    }
    return text;
}

// A class in one line: name, position, bases, decorators, top level, then its methods.
std::string describe(const ClassDeclarationRow& row) {
    std::string text = std::string(row.name) + "@" + std::to_string(row.line) + ":" +
                       std::to_string(row.column) + " (" + joined(row.bases) + ") @[" +
                       joined(row.decorators) + "]" + (row.top_level ? " top" : "");
    for (const ClassMethodRow& method : row.methods) {
        text += " " + std::string(method.name) + "@" + std::to_string(method.line) + ":" +
                std::to_string(method.column);
        // A method without decorators gets no brackets, as in "run@4:12", while a class shows
        // "@[]" even when it has none.
        if (!method.decorators.empty()) {
            text += "[" + joined(method.decorators) + "]";
        }
    }
    return text;
}

// Returns owned strings, in row order, because the parse that the rows point into ends with this
// call.
std::vector<std::string> described(std::string_view source) {
    std::vector<std::string> rows;
    const Classes classes(source);
    for (const ClassDeclarationRow& row : classes.rows) {
        rows.push_back(describe(row));
    }
    return rows;
}

using Lines = std::vector<std::string>;

TEST(ClassDeclarations, Classes) {
    const std::pair<const char*, Lines> cases[] = {
        {"x = 1\ndef f(): pass\n", {}},
        {"class A(Base, metaclass=Meta): pass\n", {"A@1:0 (Base) @[] top"}},
        {"class B(make_base(), *bases, **options): pass\n", {"B@1:0 () @[] top"}},
        {"class C(pkg.mod.Base, Generic[T], x.Base[T][U]): pass\n",
         {"C@1:0 (Base,Generic,Base) @[] top"}},
        {"@dataclass(frozen=True)\n@attr.s\n@registry['x']\n@(lambda c: c)\nclass  D: pass\n",
         {"D@5:0 () @[dataclass,attr.s] top"}},
        {"if TYPE_CHECKING:\n    class E: pass\n", {"E@2:4 () @[]"}},
        // Classes nested in classes and functions come after every class of the level above.
        {"class Outer:\n"
         "    def method(self):\n"
         "        class Inner:\n"
         "            def run(self): pass\n"
         "    class Middle: pass\n"
         "class Last: pass\n",
         {"Outer@1:0 () @[] top method@2:4", "Last@6:0 () @[] top", "Middle@5:4 () @[]",
          "Inner@3:8 () @[] run@4:12"}},
    };
    for (const auto& [source, rows] : cases) {
        EXPECT_EQ(described(source), rows) << source;
    }
}

// Functions under an `if` in the class body or inside another method are not listed, so hidden and
// nested must be missing.
TEST(ClassDeclarations, DirectMethodsOnly) {
    const Classes classes(
        "class A:\n"
        "    @property\n"
        "    def name(self): pass\n"
        "    if flag:\n"
        "        def hidden(self): pass\n"
        "    @functools.cache\n"
        "    @registry['x']\n"
        "    async  def load(self):\n"
        "        def nested(): pass\n"
        "    attribute = 1\n");
    const ClassDeclarationRows& rows = classes.rows;
    // Stops here on a wrong count, since front() needs at least one row.
    ASSERT_EQ(rows.size(), 1u);
    const DefinitionIdentityRow owner{"A", 1, 0};
    // Lines count from 1 and columns from 0, and an async method is placed at `async`, so load is
    // at 8:4, below its two decorators.
    EXPECT_EQ(rows.front().methods,
              (std::vector<ClassMethodRow>{{"name", {"property"}, 3, 4, owner},
                                           {"load", {"functools.cache"}, 8, 4, owner}}));
}

}  // namespace
}  // namespace tovra::facts::families::class_declaration
