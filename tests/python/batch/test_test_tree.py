"""The test rules end to end: a project's test tree on disk, its questions planned by the batch,
answered from the disk and read back by the layout, types-module and test-function rules."""

import os
import shutil
import tempfile
import unittest

import tovra._native as native
import disk_answers

plan = native.plan_native_execution_batch
evaluate = native.evaluate_native_execution_batch

TYPES = '''"""Cases of the billing tests."""
from dataclasses import dataclass


@dataclass(frozen=True)
class InvoiceCase:
    description: str
    expected_total: int


@dataclass
class Draft:
    total: int
'''

GOOD_TEST = '''import pytest

from tests.unit.src.app.billing._test_types import InvoiceCase as Case


@pytest.mark.parametrize("test_case", [Case("one", 1)], ids=lambda case: case.description)
def test_given_one_item_when_invoicing_then_totals(test_case: Case):
    assert test_case.expected_total == 1
'''

PLAIN_TEST = "def test_it():\n    assert True\n"

FILES = {
    "src/app/billing/__init__.py": "",
    "tools/lint/__init__.py": "",
    "tests/unit/src/app/billing/_test_types.py": TYPES,
    "tests/unit/src/app/billing/test_invoice.py": GOOD_TEST,
    "tests/unit/src/app/shipping/test_route.py": PLAIN_TEST,
    "tests/unit/src/app/test_top.py": PLAIN_TEST,
    "tests/unit/src/app/__root__/test_settings.py": PLAIN_TEST,
    "tests/unit/tools/lint/test_lint.py": PLAIN_TEST,
    "tests/unit/tools/fmt/test_fmt.py": PLAIN_TEST,
    "tests/unit/lib/test_lib.py": PLAIN_TEST,
    "tests/e2e/src/app/billing/test_flow.py": PLAIN_TEST,
    "tests/unit/conftest.py": "",
}

LAYOUT = ["TFT001", "TFT002", "TFT003", "TFT004", "TFT005", "TFT006", "TFT007", "TFT008"]
TYPES_CODES = ["TFT201", "TFT202", "TFT204", "TFT403", "TFT413"]


def request(path, codes):
    parts = path.split("/")[1:]
    rest = ([], [("root", "src/app"), ("tooling", "tools")], {}, [], "", {}, ["unit"])
    return (FILES[path], codes, "test", None, False, {}, path, [], parts, False, "app", rest)


class TestTreeTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        for path, source in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
            with open(os.path.join(self.root, path), "w") as out:
                out.write(source)

    def tearDown(self):
        shutil.rmtree(self.root)

    def findings(self, codes):
        """Per test file, its findings after the questions are answered from the disk."""
        paths = [path for path in FILES if path.startswith("tests/")]
        batch, questions, unparsed = plan([request(path, codes) for path in paths], [], [], 3, 13)
        self.assertEqual(unparsed, [])
        results = evaluate(batch, disk_answers.answers(self.root, questions))
        return {path: [(code, line, message) for code, _, line, _, message, _ in found]
                for path, found in zip(paths, results)}, dict(zip(paths, questions))

    def test_layout_of_the_test_tree(self):
        found, questions = self.findings(LAYOUT)
        self.assertEqual(found, {
            "tests/unit/src/app/billing/_test_types.py": [],
            "tests/unit/src/app/billing/test_invoice.py": [],
            "tests/unit/src/app/shipping/test_route.py": [
                ("TFT006", None, "runtime tests must mirror a real configured source package area")],
            "tests/unit/src/app/test_top.py": [
                ("TFT004", None,
                 "runtime tests must include an area beneath the configured source root")],
            "tests/unit/src/app/__root__/test_settings.py": [],
            "tests/unit/tools/lint/test_lint.py": [],
            "tests/unit/tools/fmt/test_fmt.py": [
                ("TFT008", None, "tooling tests must mirror a real configured tooling area")],
            "tests/unit/lib/test_lib.py": [
                ("TFT003", None,
                 "test directories must mirror a configured runtime or tooling root")],
            "tests/e2e/src/app/billing/test_flow.py": [
                ("TFT002", None, "test scope must be unit")],
            "tests/unit/conftest.py": [],
        })
        # One "exists" question for each file that mirrors an area, and none for the others.
        self.assertEqual(
            {path: [(op, target) for _, op, target, _ in asked]
             for path, asked in questions.items() if asked},
            {"tests/unit/src/app/billing/_test_types.py": [("exists", "src/app/billing")],
             "tests/unit/src/app/billing/test_invoice.py": [("exists", "src/app/billing")],
             "tests/unit/src/app/shipping/test_route.py": [("exists", "src/app/shipping")],
             "tests/unit/tools/lint/test_lint.py": [("exists", "tools/lint")],
             "tests/unit/tools/fmt/test_fmt.py": [("exists", "tools/fmt")],
             "tests/e2e/src/app/billing/test_flow.py": [("exists", "src/app/billing")]})

    def test_types_module_beside_the_tests(self):
        found, questions = self.findings(TYPES_CODES)
        self.assertEqual(questions["tests/unit/src/app/billing/test_invoice.py"], [
            ("is_file\0tests/unit/src/app/billing/_test_types.py\0", "is_file",
             "tests/unit/src/app/billing/_test_types.py", ""),
            ("dataclasses\0tests/unit/src/app/billing/_test_types.py\0", "dataclasses",
             "tests/unit/src/app/billing/_test_types.py", ""),
        ])
        self.assertEqual(found["tests/unit/src/app/billing/test_invoice.py"], [])
        self.assertEqual(found["tests/unit/src/app/billing/_test_types.py"],
                         [("TFT201", 12, None), ("TFT202", 12, None)])
        # No types module beside it: TFT204; its test function has no parametrize decorator.
        self.assertEqual(found["tests/unit/src/app/shipping/test_route.py"],
                         [("TFT204", None, None)])
        self.assertEqual(found["tests/unit/conftest.py"], [])

    def test_unanswered_questions(self):
        paths = ["tests/unit/src/app/billing/test_invoice.py",
                 "tests/unit/tools/lint/test_lint.py"]
        batch, _, _ = plan([request(path, LAYOUT + TYPES_CODES) for path in paths], [], [], 3, 13)
        self.assertEqual([[(f[0], f[2]) for f in found] for found in evaluate(batch, [{}, {}])], [
            [("TFT006", None), ("TFT204", None), ("TFT403", 7), ("TFT413", 6)],
            [("TFT008", None), ("TFT204", None)],
        ])


if __name__ == "__main__":
    unittest.main()
