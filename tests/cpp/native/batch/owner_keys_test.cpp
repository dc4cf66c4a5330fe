/*
 * Checks how the parts of a target's path decide its domain and subdomain, the key that orders
 * targets under an anchor, and the NUL-joined string that names its owner. The first three tests
 * build their targets with target_with_parts, where only the parts vary; the owner key test writes
 * its targets out, since there the other fields show up in the result. The tests share no state
 * and can run in any order.
 */
#include "native/batch/detail/owner_keys.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::native::batch::detail {
namespace {

// The path follows from the parts, so {"pkg", "m.py"} gives "r/pkg/m.py" and no parts give just
// "r". Failure messages print this path to tell the cases apart.
ExecutionTarget target_with_parts(std::vector<std::string> parts) {
    std::string path = "r";
    for (const auto& part : parts) {
        path += "/" + part;
    }
    // The parts are moved away here, so the path has to be complete before this line.
    return ExecutionTarget{path, "root", "r", std::move(parts), true};
}

TEST(OwnerKeys, DomainAndSubdomain) {
    struct Case {
        std::vector<std::string> parts;
        std::optional<std::string> domain;
        std::optional<std::string> subdomain;
    };
    // The second part names no subdomain when it is "main", "classes", ends in ".py" or starts
    // with an underscore. Case matters: "Main" and "sub.PY" do count. The two results are decided
    // apart, so {"m.py", "sub", "x.py"} has a subdomain without a domain.
    const std::vector<Case> cases = {
        {{}, std::nullopt, std::nullopt},
        {{"m.py"}, std::nullopt, std::nullopt},
        {{"pkg"}, "pkg", std::nullopt},
        {{"pkg", "m.py"}, "pkg", std::nullopt},
        {{"pkg", "sub", "m.py"}, "pkg", "sub"},
        {{"pkg", "sub"}, "pkg", "sub"},
        {{"pkg", "main", "m.py"}, "pkg", std::nullopt},
        {{"pkg", "classes", "m.py"}, "pkg", std::nullopt},
        {{"pkg", "_helpers", "m.py"}, "pkg", std::nullopt},
        {{"pkg", "helpers", "m.py"}, "pkg", "helpers"},
        {{"pkg", "Main", "m.py"}, "pkg", "Main"},
        {{"pkg", "sub.py", "m.py"}, "pkg", std::nullopt},
        {{"pkg", "sub.PY", "m.py"}, "pkg", "sub.PY"},
        {{"m.py", "sub", "x.py"}, std::nullopt, "sub"},
        {{".py"}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const ExecutionTarget target = target_with_parts(c.parts);
        const auto domain = target_domain(target);
        const auto subdomain = target_subdomain(target);
        // The result is turned into an optional of an owned string, the type of the expected
        // value, so that an absent result and an empty string stay different.
        EXPECT_EQ(domain ? std::optional<std::string>(*domain) : std::nullopt, c.domain)
            << target.path;
        EXPECT_EQ(subdomain ? std::optional<std::string>(*subdomain) : std::nullopt, c.subdomain)
            << target.path;
    }
}

TEST(OwnerKeys, InitialisersAtTheirLevel) {
    struct Case {
        std::vector<std::string> parts;
        Anchor anchor;
        bool at_level;
    };
    // The level depends on the number of parts: one for scope, two for domain, three for
    // subdomain. Leaf takes the initialiser of a domain or of a real subdomain, so "pkg/main" is
    // refused there although the subdomain anchor accepts it. Package takes any depth, but not
    // "__init__.pyi".
    const std::vector<Case> cases = {
        {{"__init__.py"}, Anchor::scope, true},
        {{"pkg", "__init__.py"}, Anchor::scope, false},
        {{"pkg", "__init__.py"}, Anchor::domain, true},
        {{"pkg", "m.py"}, Anchor::domain, false},
        {{"pkg", "sub", "__init__.py"}, Anchor::domain, false},
        {{"pkg", "sub", "__init__.py"}, Anchor::subdomain, true},
        {{"pkg", "main", "__init__.py"}, Anchor::subdomain, true},
        {{"pkg", "__init__.py"}, Anchor::leaf, true},
        {{"pkg", "sub", "__init__.py"}, Anchor::leaf, true},
        {{"pkg", "main", "__init__.py"}, Anchor::leaf, false},
        {{"pkg", "sub", "deep", "__init__.py"}, Anchor::leaf, false},
        {{"m.py", "sub", "__init__.py"}, Anchor::leaf, false},
        {{"__init__.py"}, Anchor::package, true},
        {{"a", "b", "c", "__init__.py"}, Anchor::package, true},
        {{"a", "b", "c", "__init__.pyi"}, Anchor::package, false},
        {{"__init__.py"}, Anchor::project, false},
        {{"__init__.py"}, Anchor::file, false},
        {{"__init__.py"}, Anchor::unknown, false},
    };
    for (const auto& c : cases) {
        const ExecutionTarget target = target_with_parts(c.parts);
        // The flag is negated in the key because false sorts before true, which puts initialisers
        // at their level first.
        EXPECT_EQ(anchor_key(target, c.anchor).not_at_level, !c.at_level)
            << target.path << " anchor " << static_cast<int>(c.anchor);
    }
}

TEST(OwnerKeys, AnchorKeysOrderLevelThenDepthThenBytes) {
    const ExecutionTarget initialiser = target_with_parts({"pkg", "__init__.py"});
    const ExecutionTarget shallow = target_with_parts({"pkg.py"});
    const ExecutionTarget plain = target_with_parts({"pkg", "a.py"});
    // The name starts with byte 0xc3, which is 195 unsigned but -61 as a signed char, so a signed
    // comparison would put it before 'a' (97).
    const ExecutionTarget accented = target_with_parts({"pkg", "\xc3\xa9.py"});
    EXPECT_LT(anchor_key(initialiser, Anchor::domain), anchor_key(shallow, Anchor::domain));
    EXPECT_LT(anchor_key(shallow, Anchor::domain), anchor_key(plain, Anchor::domain));
    // Bytes compare unsigned: a non-ASCII name sorts after every ASCII one.
    EXPECT_LT(anchor_key(plain, Anchor::domain), anchor_key(accented, Anchor::domain));
}

TEST(OwnerKeys, KeysAreNulJoinedFields) {
    ExecutionTarget target{"src/pay/cards/m.py", "root", "src", {"pay", "cards", "m.py"}, true};
    using namespace std::string_literals;
    // The s suffix keeps the whole literal; without it the expected text would end at the first
    // NUL and be just "file".
    EXPECT_EQ(owner_key(target, Anchor::file), "file\0src/pay/cards/m.py"s);
    EXPECT_EQ(owner_key(target, Anchor::leaf), "leaf\0root\0src\0pay\0cards"s);
    EXPECT_EQ(owner_key(target, Anchor::scope), "scope\0root\0src"s);
    EXPECT_EQ(owner_key(target, Anchor::domain), "domain\0root\0src\0pay"s);
    EXPECT_EQ(owner_key(target, Anchor::subdomain), "subdomain\0root\0src\0pay\0cards"s);
    EXPECT_EQ(owner_key(target, Anchor::package), "package\0src/pay/cards"s);
    EXPECT_EQ(owner_key(target, Anchor::project), "project"s);
    EXPECT_EQ(owner_key(target, Anchor::unknown), std::nullopt);
    // Empty fields keep their place.
    ExecutionTarget bare{"m.py", "", "", {"pkg", "m.py"}, true};
    // The parts give a domain but no subdomain, so the leaf key ends with an empty field. The
    // package key comes from the path, which has no directory here and gives ".", while the
    // subdomain anchor gives no key at all.
    EXPECT_EQ(owner_key(bare, Anchor::leaf), "leaf\0\0\0pkg\0"s);
    EXPECT_EQ(owner_key(bare, Anchor::package), "package\0."s);
    EXPECT_EQ(owner_key(bare, Anchor::subdomain), std::nullopt);
}

TEST(OwnerKeys, AnchorNames) {
    EXPECT_EQ(parse_anchor("leaf"), Anchor::leaf);
    EXPECT_EQ(parse_anchor("project"), Anchor::project);
    EXPECT_EQ(parse_anchor("Project"), Anchor::unknown);
    EXPECT_EQ(parse_anchor(""), Anchor::unknown);
    // The explicit length of 5 takes the NUL into the name, which must then not match "file".
    EXPECT_EQ(parse_anchor(std::string_view("file\0", 5)), Anchor::unknown);
}

}  // namespace
}  // namespace tovra::native::batch::detail
