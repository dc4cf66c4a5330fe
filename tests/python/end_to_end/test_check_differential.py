"""An incremental check finds exactly what a cold check of the same tree finds.

A generated project (tests/python/support/generated_project.py: domains with and without main/,
leaf packages, imports across domains, a tests/ tree) is checked cold, then changed at random
step by step: files edited, added, deleted and renamed, package initialisers removed and brought
back, a file that stops parsing, one in Latin-1 and one that does not decode. After each change
the project is checked with the cache the earlier checks left, and checked again cold, with no
cache, over the same tree; the two must report the same findings and render the same output,
byte for byte. A check of an unchanged tree must replay.

The seeds and the number of changes are small enough for the suite; TOVRA_FULL=1 runs more of
both.
"""

import json
import os
import shutil
import tempfile
import unittest

from front_end.check import Project, check
from generated_project import PACKAGE, GeneratedProject

FULL = os.environ.get("TOVRA_FULL") == "1"
# (seed, flat layout, changes)
RUNS = ([(seed, seed % 3 == 0, 40) for seed in range(1, 13)] if FULL else
        [(7, False, 14), (12, True, 14)])


def project_of(generated):
    source_root = "" if generated.flat else "src"
    return Project(generated.root, PACKAGE, source_root=source_root,
                   includes=[f"{generated.runtime}/**", "tests/**"])


def cold_check(generated):
    """A check of the tree with no cache: the incremental check's cache is put aside for it."""
    cache = os.path.join(generated.root, ".tovra")
    aside = generated.root + "-cache"
    os.rename(cache, aside)
    try:
        return check(project_of(generated))
    finally:
        shutil.rmtree(cache, ignore_errors=True)
        os.rename(aside, cache)


def findings(run):
    """The findings by path, of the files that have some."""
    return json.dumps({path: faults for path, faults in run.faults.items() if faults},
                      sort_keys=True)


class DifferentialTest(unittest.TestCase):
    def test_incremental_checks_find_what_cold_checks_find(self):
        for seed, flat, changes in RUNS:
            with self.subTest(seed=seed, flat=flat), \
                    tempfile.TemporaryDirectory(prefix="tovra-differential-") as folder:
                self.run_changes(os.path.join(folder, "project"), seed, flat, changes)

    def run_changes(self, root, seed, flat, changes):
        generated = GeneratedProject(root, seed, flat=flat)
        project = project_of(generated)
        first = check(project)
        self.assertEqual(first.mode, "cold")
        history = []
        for _ in range(changes):
            history.append(generated.change())
            incremental = check(project)
            cold = cold_check(generated)
            where = f"seed {seed}, after: " + "; ".join(history)
            self.assertEqual(cold.mode, "cold", where)
            self.assertEqual(incremental.output, cold.output, where)
            self.assertEqual(incremental.exit_code, cold.exit_code, where)
            if not incremental.replayed:
                self.assertEqual(findings(incremental), findings(cold), where)
            again = check(project)
            self.assertTrue(again.replayed, where)
            self.assertEqual(again.output, cold.output, where)


if __name__ == "__main__":
    unittest.main()
