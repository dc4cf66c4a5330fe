/*
 * Checks the import rows and the ordered events that the reference extractor draws from a Python
 * source, and the helper that finds the name at the start of an attribute chain. An import event
 * carries only an index into the list of imports, so the two lists have to be read together. They
 * are ordered differently: the imports put the from form first, while the events follow the
 * breadth-first walk.
 */
#include "facts/families/reference/extract_reference.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"

namespace tovra::facts::families::reference {
namespace {

// The parsed source is gone once this returns, so the rows must hold their own text.
ReferenceRows references_of(std::string_view source) {
    return ParsedSource(source).extract(
        [](const auto&... input) { return reference_rows(input...); });
}

using Parts = std::vector<std::string>;
using Aliases = std::vector<ImportAliasRow>;

TEST(ReferenceRows, ImportRows) {
    // The numbers in a row are line, column and count of leading dots; the flags say whether it is
    // a from import and whether it is at module level. "from ..pkg.sub import thing as other"
    // gives 1, 0, 2, true, true. A dotted import without alias is listed under its last part, path
    // for os.path, where Python itself binds os.
    const std::pair<std::string, ImportRow> cases[] = {
        {"import os.path", {{}, {{"os.path", "path"}}, 1, 0, 0, false, true}},
        {"import a.b.c, d as e", {{}, {{"a.b.c", "c"}, {"d", "e"}}, 1, 0, 0, false, true}},
        {"from ..pkg.sub import thing as other",
         {{"pkg", "sub"}, {{"thing", "other"}}, 1, 0, 2, true, true}},
        {"from . import x", {{}, {{"x", "x"}}, 1, 0, 1, true, true}},
        {"from ... import x", {{}, {{"x", "x"}}, 1, 0, 3, true, true}},
        {"from m import *", {{"m"}, {{"*", "*"}}, 1, 0, 0, true, true}},
        {"from a . b import (c,\n    d)",
         {{"a", "b"}, {{"c", "c"}, {"d", "d"}}, 1, 0, 0, true, true}},
        {"x = 1; import y", {{}, {{"y", "y"}}, 1, 7, 0, false, true}},
    };
    for (const auto& [source, row] : cases) {
        const auto rows = references_of(source);
        ASSERT_EQ(rows.imports.size(), 1u) << source;
        EXPECT_EQ(rows.imports.front(), row) << source;
        EXPECT_EQ(rows.events, (std::vector<ReferenceEventRow>{ImportEvent{0}})) << source;
    }
}

TEST(ReferenceRows, ModuleLevelIsTheModuleBodyOnly) {
    // An if or try at the top already takes an import out of the module level, although Python
    // runs both in module scope.
    const auto rows = references_of(
        "import a\n"
        "if TYPE_CHECKING:\n"
        "    import b\n"
        "try:\n"
        "    import c\n"
        "except ImportError:\n"
        "    c = None\n"
        "def f():\n"
        "    import d\n"
        "class C:\n"
        "    import e\n");
    std::vector<std::pair<std::string, bool>> levels;
    for (const ImportRow& row : rows.imports) {
        levels.emplace_back(row.aliases.front().name, row.is_module_level);
    }
    EXPECT_EQ(levels, (std::vector<std::pair<std::string, bool>>{
                          {"a", true}, {"b", false}, {"c", false}, {"d", false}, {"e", false}}));
}

TEST(ReferenceRows, FromImportsFirstAndEventsBreadthFirst) {
    const auto two = references_of("import a\nfrom b import c\n");
    ASSERT_EQ(two.imports.size(), 2u);
    EXPECT_EQ(two.imports[0].aliases.front().name, "c");
    EXPECT_EQ(two.imports[1].aliases.front().name, "a");
    // The from import takes index 0 although it comes second, so the events, in source order, read
    // 1, 0.
    EXPECT_EQ(two.events, (std::vector<ReferenceEventRow>{ImportEvent{1}, ImportEvent{0}}));

    // Nested imports come after every top-level node of their depth.
    const auto nested = references_of(
        "def f():\n    import inner\n    from x import y\nimport top\nobj._Top\nfrom z import w\n");
    std::vector<std::string> names;
    for (const ImportRow& row : nested.imports) {
        names.push_back(row.aliases.front().name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"w", "y", "top", "inner"}));
    // The imports w, y, top, inner have the indexes 0 to 3. The walk meets top and w in the module
    // body, then inner and y within f, then obj._Top, which lies one level down in its expression
    // statement.
    const std::vector<ReferenceEventRow> events = {ImportEvent{2}, ImportEvent{0}, ImportEvent{3},
                                                   ImportEvent{1},
                                                   AttributeEvent{"_Top", "obj", 5, 0}};
    EXPECT_EQ(nested.events, events);
}

TEST(ReferenceRows, AttributeEventsForUnderscoreUpperCaseNames) {
    using Events = std::vector<ReferenceEventRow>;
    // A name counts when an upper-case letter follows a single leading underscore. In a.b._C._D
    // the outer attribute _D comes first, and both are placed at 1:0 because an attribute
    // expression starts where its whole chain starts.
    const std::pair<std::string, Events> cases[] = {
        {"obj._Private", {AttributeEvent{"_Private", "obj", 1, 0}}},
        {"obj._private\nobj.__Dunder\nobj._\nobj._1\nobj.Public\nobj.__\n", {}},
        {"a.b._C._D", {AttributeEvent{"_D", "a", 1, 0}, AttributeEvent{"_C", "a", 1, 0}}},
        {"get()._X", {AttributeEvent{"_X", std::nullopt, 1, 0}}},
        {"x[0]._Y\n'' ._Z",
         {AttributeEvent{"_Y", std::nullopt, 1, 0}, AttributeEvent{"_Z", std::nullopt, 2, 0}}},
        {"class C:\n    def m(self):\n        self._X = 1\n", {AttributeEvent{"_X", "self", 3, 8}}},
        {"del a._D\nx: a._T = 1\n",
         {AttributeEvent{"_D", "a", 1, 4}, AttributeEvent{"_T", "a", 2, 3}}},
        {"@a._Deco\ndef f(x=b._Default) -> 'c._Quoted': pass\n",
         {AttributeEvent{"_Deco", "a", 1, 1}, AttributeEvent{"_Default", "b", 2, 8}}},
        {"f'{a._F}'", {AttributeEvent{"_F", "a", 1, 3}}},
        {"(a)._P", {AttributeEvent{"_P", "a", 1, 0}}},
        // Any upper-case letter (É, Σ), not a titlecase one (ᾈ); names are read in their NFKC
        // form, so the Roman numeral Ⅱ is "II".
        {"o._\xc3\x89t\xc3\xa9\no._\xce\xa3\no._\xe1\xbe\x88x\no._\xe2\x85\xa1\n",
         {AttributeEvent{"_\xc3\x89t\xc3\xa9", "o", 1, 0}, AttributeEvent{"_\xce\xa3", "o", 2, 0},
          AttributeEvent{"_II", "o", 4, 0}}},
        {"x = 1", {}},
    };
    for (const auto& [source, events] : cases) {
        const auto rows = references_of(source);
        EXPECT_TRUE(rows.imports.empty()) << source;
        EXPECT_EQ(rows.events, events) << source;
    }
}

TEST(AttributeBaseName, NamesThroughAttributesOnly) {
    const ParsedSource parsed("a.b.c\nself\nf().x\nx[0].y\n's'.z\n");
    const auto& body = parsed.module().body;
    // One entry for each statement, in order; a call, a subscript or a string at the root has no
    // name to give.
    const std::vector<std::optional<std::string>> expected = {"a", "self", std::nullopt,
                                                              std::nullopt, std::nullopt};
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Each line of the source has to be a bare expression for this cast to fit.
        const auto& value = *body[i]->as<platform::python_syntax::ExpressionStatement>()->value;
        EXPECT_EQ(attribute_base_name(value), expected[i]) << i;
    }
}

}  // namespace
}  // namespace tovra::facts::families::reference
