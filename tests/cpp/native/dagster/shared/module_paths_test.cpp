/*
 * Pins down how module paths, held as a package name and a list of parts, are turned into dotted
 * names, file names, roles and import targets. Most tests build a bare context with context_of and
 * ask one function about it. The import test fills rows by hand instead, and the last test checks
 * the row built for a fault that concerns a whole file.
 */
#include "native/dagster/shared/module_paths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovra::native::dagster::shared {
namespace {

using rules::engine::NativeRuleContext;
using Strings = std::vector<std::string>;

NativeRuleContext context_of(std::string package, Strings parts) {
    NativeRuleContext context;
    context.package = std::move(package);
    context.module_parts = std::move(parts);
    return context;
}

TEST(ModuleName, PackageThenPartsWithoutPyAndInit) {
    struct Case {
        std::string package;
        Strings parts;
        std::string expected;
    };
    // Just one ".py" is removed, so "a.py.py" leaves "a.py", and `__init__.py` disappears together
    // with its dot. An empty package still contributes its separator, which gives ".defs.m".
    const Case cases[] = {
        {"shop", {"defs", "assets", "orders", "assets.py"}, "shop.defs.assets.orders.assets"},
        {"shop", {"defs", "__init__.py"}, "shop.defs"},
        {"shop", {"__init__.py"}, "shop"},
        {"shop", {"defs", "a.py.py"}, "shop.defs.a.py"},
        {"shop", {"defs", "data"}, "shop.defs.data"},
        {"shop", {}, "shop"},
        {"", {"defs", "m.py"}, ".defs.m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(module_name(context_of(c.package, c.parts)), c.expected) << c.expected;
    }
}

TEST(ModulePaths, FileNamesAndStems) {
    // The stem of "a.py.py" is "a", unlike in module_name, which keeps "a.py" for the same file.
    EXPECT_EQ(file_stem("a.py.py"), "a");
    EXPECT_EQ(file_stem(".py"), "");
    EXPECT_EQ(file_stem("job"), "job");
    EXPECT_EQ(file_name(context_of("p", {})), std::nullopt);
    EXPECT_EQ(file_name(context_of("p", {"defs", "x.py"})), "x.py");
    EXPECT_TRUE(file_name_is(context_of("p", {"assets.py"}), "assets.py"));
    // A context without parts has no file name at all, so it does not match even the empty name.
    EXPECT_FALSE(file_name_is(context_of("p", {}), ""));
    EXPECT_EQ(before_last("a/b/c.py", '/'), "a/b");
    // Without a separator there is nothing before it, so the result is empty rather than the whole
    // text.
    EXPECT_EQ(before_last("c.py", '/'), "");
}

TEST(ModulePaths, RoleParts) {
    // The parts are views into the context, which must outlive them.
    const auto nightly_context = context_of("p", {"defs", "jobs", "nightly", "job.py"});
    const auto nightly = role_parts(nightly_context);
    ASSERT_TRUE(nightly.has_value());
    EXPECT_EQ(nightly->role, "jobs");
    EXPECT_EQ(Strings(nightly->rest.begin(), nightly->rest.end()), (Strings{"nightly", "job.py"}));
    const auto bare_context = context_of("p", {"defs", "sensors"});
    const auto bare = role_parts(bare_context);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->role, "sensors");
    EXPECT_TRUE(bare->rest.empty());
    // The role must follow directly after defs and is matched by case: "Jobs" fails, and assets is
    // not a role here. Using a temporary context is fine because only has_value is read before it
    // is destroyed.
    for (const Strings& parts : {Strings{}, Strings{"defs"}, Strings{"defs", "assets", "x.py"},
                                 Strings{"src", "jobs", "x.py"}, Strings{"defs", "Jobs"}}) {
        EXPECT_FALSE(role_parts(context_of("p", parts)).has_value()) << parts.size();
    }
}

TEST(ModulePaths, PrivateDefinitionSupport) {
    // Either the file has one of the private names, in whatever folder, or a part is exactly
    // `_helpers`, which covers the files below it. The rejected `_helpers_x` shows that a prefix
    // is not enough.
    for (const Strings& parts :
         {Strings{"defs", "jobs", "n", "_types.py"}, Strings{"_models.py"},
          Strings{"x", "_constants.py"}, Strings{"_exceptions.py"},
          Strings{"defs", "jobs", "n", "_helpers", "io.py"}, Strings{"_helpers"}}) {
        EXPECT_TRUE(private_definition_support(context_of("p", parts))) << parts.back();
    }
    for (const Strings& parts : {Strings{}, Strings{"defs", "jobs", "n", "_cache.py"},
                                 Strings{"types.py"}, Strings{"_helpers_x", "a.py"}}) {
        EXPECT_FALSE(private_definition_support(context_of("p", parts)));
    }
}

// A from-import yields one target, its module, however many names it brings in; a plain import
// yields one per alias, by the imported name and not the bound one. A relative import without a
// module yields an empty string, so its level is not visible in the result.
TEST(ModulePaths, ImportTargets) {
    using facts::families::reference::ImportRow;
    ImportRow from;
    from.is_from = true;
    from.module_parts = {"shop", "defs", "main"};
    from.aliases = {{"main", "main"}, {"other", "o"}};
    EXPECT_EQ(import_target(from), Strings{"shop.defs.main"});
    ImportRow relative;
    relative.is_from = true;
    relative.level = 1;
    relative.aliases = {{"x", "x"}};
    EXPECT_EQ(import_target(relative), Strings{""});
    ImportRow plain;
    plain.aliases = {{"os.path", "path"}, {"numpy", "np"}};
    EXPECT_EQ(import_target(plain), (Strings{"os.path", "numpy"}));
}

TEST(ModulePaths, PathFaultStandsAtTheStartOfTheFile) {
    const auto bare = path_fault("TPDG012");
    EXPECT_EQ(bare, (rules::engine::NativeFaultRow{"TPDG012", std::nullopt, std::nullopt,
                                                   std::nullopt, 1, 0}));
    EXPECT_EQ(path_fault("TPDG020", "src/x").path, "src/x");
}

}  // namespace
}  // namespace tovra::native::dagster::shared
