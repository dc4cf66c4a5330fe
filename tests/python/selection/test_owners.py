"""plan_native_execution_owners: which target answers for each rule."""

import unittest

import tovra._native as native


def key(*fields):
    return "\0".join(fields)


def target(path, scope, root, eligible=True):
    parts = path.split("/")[1:]  # the components below the root, file name last
    return (path, scope, root, parts, eligible)


# A small repository: a source root with a domain "billing" (with a subdomain "invoices" and
# role directories), a second root with the same scope name, a test scope, and a domain whose
# package initialiser may not own rules.
TARGETS = [
    target("src/billing/__init__.py", "root", "src"),
    target("src/billing/models.py", "root", "src"),
    target("src/billing/invoices/__init__.py", "root", "src"),
    target("src/billing/invoices/main/run.py", "root", "src"),
    target("src/billing/main/cli.py", "root", "src"),
    target("src/billing/main/api.py", "root", "src"),
    target("src/billing/_helpers/x.py/deep.py", "root", "src"),
    target("src/__init__.py", "root", "src"),
    target("src/cli.py", "root", "src"),
    target("lib/billing/tax.py", "root", "lib"),
    target("src/shipping/__init__.py", "root", "src", eligible=False),
    target("src/shipping/zones.py", "root", "src"),
    target("tests/billing/test_models.py", "test", "tests"),
    target("tests/conftest.py", "test", "tests"),
]
SOURCE_PATHS = [t[0] for t in TARGETS if t[1] != "test" and t[4]]
TEST_PATHS = [t[0] for t in TARGETS if t[1] == "test"]


def owners(targets, family, anchor):
    """{path: owner key} of the targets that own one rule of the family and anchor."""
    result = native.plan_native_execution_owners(targets, [("TFX001", family, anchor)])
    owned = {}
    for (path, *_), (codes, pairs) in zip(targets, result):
        if codes:
            assert codes == ["TFX001"] and pairs == [("TFX001", pairs[0][1])], (codes, pairs)
            owned[path] = pairs[0][1]
        else:
            assert pairs == []
    return owned


class AnchorTest(unittest.TestCase):
    def test_each_anchor_over_the_source_scope(self):
        cases = {
            "file": {path: key("file", path) for path in SOURCE_PATHS},
            "scope": {
                # The scope root's own initialiser, one group per root.
                "src/__init__.py": key("scope", "root", "src"),
                "lib/billing/tax.py": key("scope", "root", "lib"),
            },
            "domain": {
                "src/billing/__init__.py": key("domain", "root", "src", "billing"),
                "lib/billing/tax.py": key("domain", "root", "lib", "billing"),
                # The initialiser may not own rules, so the shallowest other member does.
                "src/shipping/zones.py": key("domain", "root", "src", "shipping"),
            },
            "subdomain": {
                # "main" and "_helpers" are role directories, not subdomains.
                "src/billing/invoices/__init__.py":
                    key("subdomain", "root", "src", "billing", "invoices"),
            },
            "leaf": {
                "src/billing/__init__.py": key("leaf", "root", "src", "billing", ""),
                "src/billing/invoices/__init__.py": key("leaf", "root", "src", "billing", "invoices"),
                "lib/billing/tax.py": key("leaf", "root", "lib", "billing", ""),
                "src/shipping/zones.py": key("leaf", "root", "src", "shipping", ""),
            },
            "package": {
                "src/billing/__init__.py": key("package", "src/billing"),
                "src/billing/invoices/__init__.py": key("package", "src/billing/invoices"),
                "src/billing/invoices/main/run.py": key("package", "src/billing/invoices/main"),
                # Without an initialiser the smallest path wins, whatever the order given.
                "src/billing/main/api.py": key("package", "src/billing/main"),
                "src/billing/_helpers/x.py/deep.py": key("package", "src/billing/_helpers/x.py"),
                "src/__init__.py": key("package", "src"),
                "lib/billing/tax.py": key("package", "lib/billing"),
                "src/shipping/zones.py": key("package", "src/shipping"),
            },
            # Never at its level: the shallowest member, then the smallest path in byte order
            # ("_" before "c").
            "project": {"src/__init__.py": "project"},
        }
        for anchor, expected in cases.items():
            with self.subTest(anchor=anchor):
                self.assertEqual(owners(TARGETS, "layers", anchor), expected)

    def test_each_anchor_over_the_test_scope(self):
        cases = {
            "file": {path: key("file", path) for path in TEST_PATHS},
            # No initialiser at the top: the shallowest member owns the scope.
            "scope": {"tests/conftest.py": key("scope", "test", "tests")},
            "domain": {"tests/billing/test_models.py": key("domain", "test", "tests", "billing")},
            "subdomain": {},
            "leaf": {"tests/billing/test_models.py": key("leaf", "test", "tests", "billing", "")},
            "package": {
                "tests/billing/test_models.py": key("package", "tests/billing"),
                "tests/conftest.py": key("package", "tests"),
            },
            "project": {"tests/conftest.py": "project"},
        }
        for anchor, expected in cases.items():
            with self.subTest(anchor=anchor):
                self.assertEqual(owners(TARGETS, "tests", anchor), expected)

    def test_at_its_level_needs_the_initialiser_of_the_groups_own_directory(self):
        # Deeper initialisers do not win against shallower modules of the group; at its level
        # an initialiser wins against a module of its depth with a smaller path.
        targets = [
            target("src/pay/cards/deep/__init__.py", "root", "src"),
            target("src/pay/cards/Card.py", "root", "src"),
            target("src/pay/b.py", "root", "src"),
            target("src/pay/cards/__init__.py", "root", "src"),
        ]
        cases = {
            "scope": "src/pay/b.py",
            "domain": "src/pay/b.py",
            "subdomain": "src/pay/cards/__init__.py",
            "project": "src/pay/b.py",
        }
        for anchor, owner in cases.items():
            with self.subTest(anchor=anchor):
                self.assertEqual(list(owners(targets, "naming", anchor)), [owner])
        # A leaf with a subdomain is anchored at the subdomain's initialiser.
        self.assertEqual(owners(targets, "naming", "leaf"), {
            "src/pay/b.py": key("leaf", "root", "src", "pay", ""),
            "src/pay/cards/__init__.py": key("leaf", "root", "src", "pay", "cards"),
        })

    def test_files_directly_in_the_root_have_no_domain(self):
        targets = [
            ("top.py", "root", ".", ["top.py"], True),
            ("pkg.py/mod.py", "root", ".", ["pkg.py", "mod.py"], True),
            ("odd", "root", ".", [], True),
        ]
        self.assertEqual(owners(targets, "shape", "domain"), {})
        self.assertEqual(owners(targets, "shape", "leaf"), {})
        # A domain is not needed for a subdomain; the field is left empty.
        targets.append(("x.py/sub/m.py", "root", ".", ["x.py", "sub", "m.py"], True))
        self.assertEqual(owners(targets, "shape", "subdomain"),
                         {"x.py/sub/m.py": key("subdomain", "root", ".", "", "sub")})
        # A path without "/" lies in the directory "."; fewer module parts come first.
        self.assertEqual(owners(targets, "shape", "package"), {
            "odd": key("package", "."),
            "pkg.py/mod.py": key("package", "pkg.py"),
            "x.py/sub/m.py": key("package", "x.py/sub"),
        })
        self.assertEqual(owners(targets, "shape", "scope"), {"odd": key("scope", "root", ".")})


class FamilyTest(unittest.TestCase):
    def test_families_reach_their_scopes(self):
        scopes = ["root", "test", "tooling", ""]
        targets = [(f"{scope}/m.py", scope, scope, ["m.py"], True) for scope in scopes]
        cases = {
            "custom": ["root", "test", "tooling", ""],
            "annotations": ["root", "test", "tooling", ""],
            "tests": ["test"],
            "roles": ["root", "tooling", ""],
            "shape": ["root", "tooling", ""],
            "layers": ["root", "tooling", ""],
            "naming": ["root", "tooling", ""],
            "hygiene": ["root", "tooling", ""],
            "Tests": [],
            "dagster": [],
            "": [],
        }
        for family, reached in cases.items():
            with self.subTest(family=family):
                self.assertEqual(sorted(owners(targets, family, "file")),
                                 sorted(f"{scope}/m.py" for scope in reached))

    def test_scope_names_match_exactly(self):
        targets = [("t.py", "Test", "t", ["t.py"], True), ("u.py", "test ", "t", ["u.py"], True)]
        self.assertEqual(owners(targets, "tests", "file"), {})
        self.assertEqual(len(owners(targets, "hygiene", "file")), 2)


class PlanTest(unittest.TestCase):
    def test_codes_follow_the_rules_and_pairs_follow_the_codes(self):
        rules = [
            ("TFA001", "annotations", "file"),
            ("TFL105", "layers", "project"),
            ("TFR309", "roles", "leaf"),
            ("TFT001", "tests", "scope"),
            ("TFR306", "roles", "leaf"),
            ("TFH002", "hygiene", "file"),
            ("TFA001", "annotations", "file"),
        ]
        result = native.plan_native_execution_owners(TARGETS, rules)
        self.assertEqual(len(result), len(TARGETS))
        by_path = {t[0]: r for t, r in zip(TARGETS, result)}
        leaf = key("leaf", "root", "src", "billing", "")
        self.assertEqual(by_path["src/billing/__init__.py"], (
            ["TFA001", "TFR309", "TFR306", "TFH002", "TFA001"],
            [("TFA001", key("file", "src/billing/__init__.py")), ("TFR309", leaf),
             ("TFR306", leaf), ("TFH002", key("file", "src/billing/__init__.py")),
             ("TFA001", key("file", "src/billing/__init__.py"))],
        ))
        self.assertEqual(by_path["src/__init__.py"][0], ["TFA001", "TFL105", "TFH002", "TFA001"])
        self.assertEqual(by_path["tests/billing/test_models.py"][0], ["TFA001", "TFA001"])
        self.assertEqual(by_path["tests/conftest.py"][0], ["TFA001", "TFT001", "TFA001"])
        self.assertEqual(by_path["src/shipping/__init__.py"], ([], []))
        for codes, pairs in result:
            self.assertIsInstance(codes, list)
            self.assertIsInstance(pairs, list)
            self.assertEqual(codes, [code for code, _ in pairs])

    def test_rules_owned_by_nobody(self):
        rules = [
            ("TFT101", "tests", "file"),      # a test rule, no target in the test scope
            ("TFX001", "custom", "module"),   # an anchor outside the table
            ("TFX002", "custom", "File"),
            ("TFX003", "unknown", "file"),
        ]
        targets = [t for t in TARGETS if t[1] != "test"]
        self.assertEqual(native.plan_native_execution_owners(targets, rules),
                         [([], [])] * len(targets))

    def test_non_eligible_targets_own_nothing(self):
        targets = [target(t[0], t[1], t[2], eligible=False) for t in TARGETS]
        rules = [("TFX001", "custom", anchor) for anchor in
                 ("file", "leaf", "scope", "domain", "subdomain", "package", "project")]
        self.assertEqual(native.plan_native_execution_owners(targets, rules),
                         [([], [])] * len(targets))

    def test_repeated_targets(self):
        twice = target("src/pay/__init__.py", "root", "src")
        targets = [target("src/pay/a.py", "root", "src"), twice, twice]
        result = native.plan_native_execution_owners(
            targets, [("A", "custom", "file"), ("B", "custom", "domain")])
        # Each copy owns its file rule; on equal anchor keys the first listed owns the group.
        self.assertEqual([codes for codes, _ in result], [["A"], ["A", "B"], ["A"]])

    def test_empty_inputs(self):
        self.assertEqual(native.plan_native_execution_owners([], [("A", "custom", "file")]), [])
        self.assertEqual(native.plan_native_execution_owners(TARGETS[:2], []), [([], []), ([], [])])

    def test_texts_are_kept_as_given(self):
        # Non-ASCII and NUL characters pass through; the keys are plain NUL-joined texts.
        targets = [("π/ü.py", "ß", "r\0x", ["π", "ü.py"], True)]
        ((codes, pairs),) = native.plan_native_execution_owners(
            targets, [("Ω", "custom", "domain")])
        self.assertEqual(pairs, [("Ω", "domain\0ß\0r\0x\0π")])

    def test_many_targets_and_rules(self):
        targets = [target(f"src/d{i % 50}/s{i % 7}/m{i}.py", "root", "src") for i in range(5000)]
        rules = [(f"TFX{i:03}", "custom", anchor) for i, anchor in
                 enumerate(["leaf", "domain", "package", "project", "file"] * 30)]
        result = native.plan_native_execution_owners(targets, rules)
        owned = sum(len(codes) for codes, _ in result)
        # leaf and package: 350 groups each, domain: 50, project: 1, file: 5000; 30 rules each.
        self.assertEqual(owned, 30 * (350 + 50 + 350 + 1 + 5000))


if __name__ == "__main__":
    unittest.main()
