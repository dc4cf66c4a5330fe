/*
 * Checks that find_rule knows each dagster code of the catalogue and returns null for codes that
 * are merely close to a real one.
 */
#include <string_view>

#include <gtest/gtest.h>

#include "native/dagster/rule_table.hpp"
#include "native/catalogue/rule_catalogue.hpp"

namespace tovra::native::dagster {
namespace {

TEST(DagsterRuleTable, EveryPackCodeOfTheCatalogueHasItsRule) {
    int pack_codes = 0;
    for (const auto& entry : catalogue::RULE_FACT_FAMILIES) {
        if (entry.family == catalogue::RuleFamily::dagster) {
            ++pack_codes;
            EXPECT_NE(find_rule(entry.code), nullptr) << entry.code;
        }
    }
    // The fixed count keeps the loop from passing when it matches no entry, and must change with
    // the number of dagster codes.
    EXPECT_EQ(pack_codes, 23);
}

TEST(DagsterRuleTable, LookupIsExact) {
    // The last entry gives its length explicitly so that the trailing NUL byte is part of the
    // code.
    for (const std::string_view code :
         {std::string_view(""), std::string_view("TPDG005"), std::string_view("TPDG006"),
          std::string_view("TPDG000"), std::string_view("TPDG999"), std::string_view("TPDG01"),
          std::string_view("TPDG0150"), std::string_view("tpdg015"), std::string_view("TPDX015"),
          std::string_view("TPDG-15"), std::string_view("TPDG1 5"), std::string_view("TFA001"),
          std::string_view("TPDG015\0", 8)}) {
        EXPECT_EQ(find_rule(code), nullptr) << '"' << code << '"';
    }
    EXPECT_NE(find_rule("TPDG015"), nullptr);
    // The view ends before a further '0' in the same literal, so the lookup must respect the
    // length.
    EXPECT_NE(find_rule(std::string_view("TPDG0150").substr(0, 7)), nullptr);
}

}  // namespace
}  // namespace tovra::native::dagster
