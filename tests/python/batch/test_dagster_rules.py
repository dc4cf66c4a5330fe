"""The Dagster rule pack through the batch functions, on a fixture project laid out as a Dagster
code location: each rule's findings over every file, the codes together, and the same project
with CRLF line ends."""

import os
import unittest

import tovra._native as native
from batch_requests import REST

plan = native.plan_native_execution_batch
evaluate = native.evaluate_native_execution_batch

ROOT = os.path.join(os.path.dirname(__file__), "fixtures", "dagster_project")

# Per rule, the findings (line, column) of each file of the fixture that has some; every other
# file has none.
EXPECTED = {
    "TPDG001": {"shop/defs/assets/billing/assets.py": [(1, 0)],
                "shop/defs/assets/inventory/pipeline_assets.py": [(1, 0)]},
    "TPDG002": {"shop/defs/assets/billing/assets.py": [(1, 0)],
                "shop/defs/assets/inventory/assets.py": [(6, 0)]},
    "TPDG003": {"shop/defs/assets/billing/assets.py": [(1, 0), (6, 0)]},
    "TPDG004": {"shop/defs/assets/returns/main.py": [(3, 0), (6, 0), (7, 4)]},
    "TPDG007": {"shop/defs/assets/billing/assets.py": [(19, 0)]},
    "TPDG008": {"shop/defs/assets/orders/_helpers/io.py": [(1, 0)]},
    "TPDG009": {"shop/defs/jobs/nightly/extract.py": [(11, 0), (15, 0)],
                "shop/defs/sensors/orders/watch.py": [(11, 0)]},
    "TPDG010": {"shop/defs/jobs/nightly/job.py": [(1, 0)],
                "shop/defs/jobs/nightly/_constants.py": [(2, 0)]},
    "TPDG011": {"shop/defs/schedules/daily/daily.py": [(3, 0)]},
    "TPDG012": {"shop/defs/resources/__init__.py": [(1, 0)],
                "shop/defs/resources/warehouse/client.py": [(1, 0)]},
    "TPDG013": {"shop/defs/jobs/nightly/extract.py": [(15, 7)]},
    "TPDG014": {"shop/defs/resources/asset_configs/orders.py": [(4, 0), (9, 0)],
                "shop/defs/resources/asset_configs/_helpers/utils.py": [(1, 0)]},
}


def fixture_sources():
    """The fixture's Python files by path relative to ROOT ("shop/..."), in sorted order."""
    sources = {}
    for folder, dirs, names in os.walk(ROOT):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(".py"):
                full = os.path.join(folder, name)
                path = os.path.relpath(full, ROOT).replace(os.sep, "/")
                with open(full, encoding="utf-8", newline="") as source:
                    sources[path] = source.read()
    return dict(sorted(sources.items()))


def request(path, source, codes):
    """A request for the file: the runtime package "shop", module parts below its folder."""
    return (source, codes, "root", None, False, {}, path, [], path.split("/")[1:], False, "shop",
            REST)


def project_file(path, source):
    return (path, "root", path[:-3].split("/"), source)


def findings_by_path(sources, codes):
    """Plans and evaluates every file of the project as a request selecting the codes."""
    paths = list(sources)
    batch, questions, unparsed = plan([request(p, sources[p], codes) for p in paths],
                                      [project_file(p, sources[p]) for p in paths], [], 3, 12)
    assert unparsed == [], unparsed
    return dict(zip(paths, evaluate(batch, [{} for _ in paths])))


def expected_for(code, path):
    return [(code, None, line, column, None, None)
            for line, column in EXPECTED[code].get(path, [])]


class DagsterFixtureProjectTest(unittest.TestCase):
    def setUp(self):
        self.sources = fixture_sources()

    def test_fixture_covers_every_expected_path(self):
        for code, files in EXPECTED.items():
            for path in files:
                self.assertIn(path, self.sources, code)

    def test_each_rule_over_the_project(self):
        for code in EXPECTED:
            with self.subTest(code=code):
                found = findings_by_path(self.sources, [code])
                for path in self.sources:
                    self.assertEqual(found[path], expected_for(code, path), path)

    def test_codes_together_come_grouped_in_request_order(self):
        codes = list(reversed(EXPECTED)) + ["TPDG005", "TPDG006", "TPDG002"]
        found = findings_by_path(self.sources, codes)
        for path in self.sources:
            wanted = [f for code in codes if code in EXPECTED for f in expected_for(code, path)]
            self.assertEqual(found[path], wanted, path)

    def test_crlf_line_ends_change_nothing(self):
        crlf = {p: s.replace("\n", "\r\n") for p, s in self.sources.items()}
        self.assertEqual(findings_by_path(crlf, list(EXPECTED)),
                         findings_by_path(self.sources, list(EXPECTED)))

    def test_a_file_outside_the_plane_is_judged_by_the_plane(self):
        # The package's main.py is not among the project files: TPDG001 reports its assets.py,
        # and TPDG004 no longer examines a main.py whose assets.py is missing from the plane.
        sources = self.sources
        paths = ["shop/defs/assets/orders/assets.py", "shop/defs/assets/returns/main.py"]
        batch, _, _ = plan([request(p, sources[p], ["TPDG001", "TPDG004"]) for p in paths],
                           [project_file(paths[0], sources[paths[0]])], [], 3, 12)
        self.assertEqual(evaluate(batch, [{}, {}]),
                         [[("TPDG001", None, 1, 0, None, None)], []])


if __name__ == "__main__":
    unittest.main()
