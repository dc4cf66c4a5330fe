/*
 * Checks how entries of a domain folder are sorted into prefix groups, role folders and named
 * subdomains, and which texts are Python identifiers. Apart from the identifier cases, the tests
 * write small trees on disk and query them through the fixture. Folders count by the Python files
 * beneath them, at any depth, so an expectation depends on the files written before it.
 */
#include "native/rules/layout_paths/domain_entries.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "native/rules/layout_paths/layout_fixture.hpp"
#include "native/rules/layout_paths/path_names.hpp"

namespace tovra::native::rules::layout_paths {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// GoogleTest builds a new fixture object for each test, so the tests do not share a project tree.
class DomainEntriesTest : public ::testing::Test, protected testing::LayoutFixture {};

TEST_F(DomainEntriesTest, PrefixGroupsTakeFoldersWithPythonBeneath) {
    file("root/billing_core/x.py");
    file("root/billing_api/deep/y.py");
    file("root/billing_/z.py");    // "_" last: no group
    folder("root/billing_empty");  // no Python beneath
    file("root/billing_file");     // a file: a candidate, in no group
    file("root/ab_c/m.py");        // a one-name group
    file("root/billing_x.py");     // a name with ".": no identifier
    file("root/_private_x/m.py");  // starts with "_": no candidate
    file("root/plain/m.py");       // no "_": no candidate
    file("root/bad-name_x/m.py");  // not an identifier
    // A group's key is the text before the underscore, and of the six candidates below only three
    // are grouped: "billing_" has nothing after it, "billing_empty" holds no Python and
    // "billing_file" is no folder. Groups and their members come sorted.
    const auto groups = prefix_groups(tree(), at("root"));
    EXPECT_THAT(groups, ElementsAre(PrefixGroup{"ab", {"ab_c"}},
                                    PrefixGroup{"billing", {"billing_api", "billing_core"}}));
    EXPECT_THAT(relative(prefix_candidates(tree(), at("root"))),
                UnorderedElementsAre("root/billing_core", "root/billing_api", "root/billing_",
                                     "root/billing_empty", "root/billing_file", "root/ab_c"));
}

TEST_F(DomainEntriesTest, NonUtf8NamesCountAsEmpty) {
    // The byte 0xE9 followed by "_" is not valid UTF-8. The name reads as empty, so it is no
    // identifier and no candidate; likewise "main" followed by 0xFF is not the role "main".
    file("root/caf\xe9_x/m.py");
    file("root/main\xff/m.py");
    file("root/\xff.py");
    EXPECT_THAT(prefix_groups(tree(), at("root")), IsEmpty());
    EXPECT_THAT(prefix_candidates(tree(), at("root")), IsEmpty());
    EXPECT_FALSE(role_name(at("root/main\xff")));
    // Still a named subdomain: only role names and "__pycache__" are left out.
    EXPECT_EQ(named_subdomains(tree(), at("root")).size(), 2U);
    EXPECT_EQ(file_name(at("root/\xff.py")), "");
}

TEST_F(DomainEntriesTest, NamedSubdomainsLeaveOutRolesCachesAndFoldersWithoutPython) {
    file("billing/main/run.py");
    file("billing/__pycache__/x.py");
    file("billing/invoices/a.py");
    folder("billing/empty/inner");
    file("billing/notes.txt");
    EXPECT_THAT(relative(named_subdomains(tree(), at("billing"))), ElementsAre("billing/invoices"));
}

TEST_F(DomainEntriesTest, MixedDomainNeedsARoleEntryAndASubdomain) {
    file("a/invoices/x.py");
    EXPECT_FALSE(mixed_domain(tree(), at("a")));
    // A role entry may be a module as well as a folder. tree() makes a new ProjectTree at each
    // call, so the next check starts afresh after this file is added.
    file("a/models.py");
    EXPECT_TRUE(mixed_domain(tree(), at("a")));
    file("b/types/x.py");  // a role folder alone is no subdomain
    EXPECT_FALSE(mixed_domain(tree(), at("b")));
    file("b/orders/y.py");
    EXPECT_TRUE(mixed_domain(tree(), at("b")));
    EXPECT_FALSE(mixed_domain(tree(), at("absent")));
}

TEST(PathNamesTest, Identifiers) {
    struct Case {
        const char* text;
        bool identifier;
    };
    // Letters beyond ASCII are allowed, so the text has to be decoded before it is judged, and
    // bytes that do not decode make it no identifier.
    for (const auto& [text, identifier] : {
             Case{"billing_api", true}, Case{"_x", true},
             Case{"\xc3\xa9t\xc3\xa9_x", true},  // étéx
             Case{"x1_2", true}, Case{"1x_", false}, Case{"a-b", false}, Case{"a b", false},
             Case{"", false}, Case{"\xff_x", false},
             Case{"\xe2\x84\x98_x", true},  // U+2118, an Other_ID_Start character
         }) {
        EXPECT_EQ(python_identifier(text), identifier) << text;
    }
}

}  // namespace
}  // namespace tovra::native::rules::layout_paths
