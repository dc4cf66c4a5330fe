/*
 * Checks the rules on changing state in place: parameters changed by a function (TFS110 and
 * TFS102) and module state changed from inside one (TFS130). One shared Python module holds the
 * parameter cases, and the tests vary the role to show which of them each rule reports. The
 * findings point at the statement that makes the change.
 */
#include "native/rules/shape/mutations.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "native/rules/support/evaluate.hpp"

namespace tovra::native::rules::shape {
namespace {

using engine::Findings;
using engine::location_fault;

engine::NativeRuleContext with_role_at_root(std::optional<std::string> role) {
    engine::NativeRuleContext context;
    context.scope = "root";
    context.role = std::move(role);
    return context;
}

// Parameter changes in every situation the rules tell apart.
constexpr const char* kModule =
    "def add(items, x):\n"                // 1
    "    items.append(x)\n"               // 2: changed, not returned
    "    return None\n"                   // 3
    "def extend(items):\n"                // 4
    "    items.append(1)\n"               // 5: changed and returned
    "    return items\n"                  // 6
    "class C:\n"                          // 7
    "    def __setitem__(self, k, v):\n"  // 8
    "        k.x = v\n"                   // 9: a dunder method
    "    @value.setter\n"                 // 10
    "    def value(self, new):\n"         // 11
    "        new.owner = self\n";         // 12: a property setter

TEST(Mutations, ParametersChangedInPlace) {
    // Without a role, TFS110 reports the append in add but not the one in extend, because extend
    // returns the list it changed. The dunder method and the property setter are exempt.
    EXPECT_EQ(testing::findings_in(kModule, {"TFS110"}, with_role_at_root(std::nullopt)),
              (Findings{location_fault("TFS110", 2, 4)}));
    EXPECT_EQ(testing::findings_in(kModule, {"TFS102"}, with_role_at_root("helpers")),
              (Findings{location_fault("TFS102", 2, 4), location_fault("TFS102", 5, 4)}));
    EXPECT_TRUE(testing::findings_in(kModule, {"TFS102"}, with_role_at_root("models")).empty());
    EXPECT_TRUE(testing::findings_in(kModule, {"TFS102"}, with_role_at_root(std::nullopt)).empty());
}

TEST(Mutations, OuterStateAtTheStartOfEachChange) {
    const char* source =
        "CACHE = {}\n"
        "def remember(key, value):\n"
        "    CACHE[key] = value\n"
        "def local():\n"
        "    seen = []\n"
        "    seen.append(1)\n";
    const Findings findings =
        testing::findings_in(source, {"TFS130"}, with_role_at_root(std::nullopt));
    // ASSERT ends the test here on a wrong count, which keeps the indexing below within bounds.
    ASSERT_EQ(findings.size(), 1U);
    EXPECT_EQ(findings[0].line, 3U);
    EXPECT_FALSE(findings[0].message.has_value());
}

}  // namespace
}  // namespace tovra::native::rules::shape
