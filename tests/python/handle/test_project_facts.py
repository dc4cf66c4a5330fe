"""project_facts: the module's functions and discarded calls as model objects, extracted afresh on
every call."""

import unittest

import tovra._native as native
from tovra.analysis import models
from tovra.analysis.models import (DiscardedProjectCallFact, ProjectCallFacts,
                                   ProjectFunctionFact, SourceLocation)

from attribute_patch import replaced


class ProjectFactsTest(unittest.TestCase):
    def test_functions_and_discarded_calls(self):
        source = ("from pkg.mod import run as go\n"
                  "import pkg.tools as t\n"
                  "def fetch() -> int: pass\n"
                  "async def main() -> None:\n"
                  "    fetch()\n"
                  "    await go()\n"
                  "    t.build()\n")
        handle = native.parse_program(source, 3, 13)
        self.assertEqual(native.project_facts(handle, "m.py"), (
            (ProjectFunctionFact("fetch", True), ProjectFunctionFact("main", False)),
            ProjectCallFacts((
                DiscardedProjectCallFact(SourceLocation("m.py", 5, 4), None, "fetch"),
                DiscardedProjectCallFact(SourceLocation("m.py", 6, 4), "pkg.mod", "run"),
                DiscardedProjectCallFact(SourceLocation("m.py", 7, 4), "pkg.tools", "build"),
            )),
        ))
        self.assertEqual(project_facts_again := native.project_facts(handle, "m.py"),
                         native.project_facts(handle, "m.py"))
        self.assertIsInstance(project_facts_again, tuple)

    def test_no_functions_still_looks_the_classes_up(self):
        handle = native.parse_program("x = 1\n", 3, 13)
        self.assertEqual(native.project_facts(handle, None), ((), ProjectCallFacts(())))
        for name in ("ProjectFunctionFact", "DiscardedProjectCallFact", "ProjectCallFacts"):
            with self.subTest(name=name), replaced(models, name, None):
                with self.assertRaises(AttributeError):
                    native.project_facts(handle, None)

    def test_signature_and_handle_check(self):
        self.assertEqual(native.project_facts.__text_signature__, "(handle, path)")
        with self.assertRaises(TypeError):
            native.project_facts(object(), None)


if __name__ == "__main__":
    unittest.main()
