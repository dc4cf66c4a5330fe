"""cache_plan_generation against generations written by an independent model: modes, the paths
to evaluate, the three counts and the storage counters."""

import os
import tempfile
import unittest

import record_model as model
import tovra._native as native
from generation_model import (GLOBAL, NO_LIMIT, Scenario, contribution, resolved,
                              result_fingerprint, result_key, sha256, standard_generation)
from store_fixtures import ZEROS, make_database, own_schema

OTHER = "2" * 64
A, B, NEW = "pkg/a.py", "pkg/b.py", "new.py"


def changed(path, fingerprint=OTHER):
    return lambda targets: [(p, fingerprint if p == path else s) for p, s in targets]


def conflicting(payload):
    first = payload["observations"][0]
    return {"observations": payload["observations"] + [dict(first, requester_path=B, answer=[])]}


def touch(path, text=""):
    def change(repo):
        with open(os.path.join(repo, path), "w", encoding="utf-8") as stream:
            stream.write(text)
    return change


def result_of(path, damage):
    """Blobs that replace (or, with None, delete) the result record of the file."""
    return lambda fingerprints: {fingerprints["results"][path]: damage}


class Case(Scenario):
    def __init__(self, name, allow_edit, mode, to_evaluate, counts, requested, result_blobs=None,
                 **scenario):
        super().__init__(name, **scenario)
        self.allow_edit, self.result_blobs = allow_edit, result_blobs
        self.mode, self.to_evaluate, self.counts, self.requested = (mode, to_evaluate, counts,
                                                                    requested)


class PlanTable(unittest.TestCase):
    def plan(self, case):
        with tempfile.TemporaryDirectory() as repo:
            builder, stored, fingerprints, targets = case.store(repo)
            if case.result_blobs:
                damage = case.result_blobs(fingerprints)
                rows = [(key, "file_result", blob, False) for key, blob in damage.items() if blob]
                self.assertTrue(native.cache_write_batch(repo, rows)[0])
                for key in (key for key, blob in damage.items() if blob is None):
                    self.assertTrue(native.cache_mutate_batch(
                        repo, [], 0, lambda records: ([], None, [], [key]))[1])
            return native.cache_plan_generation(repo, GLOBAL, targets, case.allow_edit,
                                                NO_LIMIT), builder, fingerprints

    def test_modes_paths_and_counts(self):
        cases = [
            # Nothing stored that can be used: cold.
            Case("metadata of another global fingerprint", True, "cold", [A, B], (0, 2, 0), 4,
                 edits={"metadata": lambda p: {"global_fingerprint": OTHER}}),
            Case("no index", True, "cold", [A, B], (0, 2, 0), 4, blobs={"index.json": None}),
            Case("a damaged index", True, "cold", [A, B], (0, 2, 0), 4,
                 blobs={"index.json": b"\0"}),
            Case("an index with a member more", True, "cold", [A, B], (0, 2, 0), 4,
                 edits={"index": lambda p: dict(p, extra=None)}),
            # Everything unchanged: results, even where edit is allowed.
            Case("unchanged", True, "results", [], (2, 0, 0), 6),
            Case("unchanged, edit not allowed", False, "results", [], (2, 0, 0), 6),
            # One file changed.
            Case("b changed", True, "edit", [B], (1, 0, 1), 4, targets=changed(B)),
            Case("b changed, edit not allowed", False, "results", [B], (1, 0, 1), 5,
                 targets=changed(B)),
            Case("b without a source fingerprint", False, "results", [B], (1, 0, 1), 5,
                 targets=changed(B, None)),
            # New and removed files.
            Case("a new file", True, "edit", [NEW], (2, 1, 0), 4,
                 targets=lambda t: t + [(NEW, sha256(b""))]),
            Case("a new file, edit not allowed", False, "results", [NEW], (2, 1, 0), 6,
                 targets=lambda t: t + [(NEW, sha256(b""))]),
            Case("a new file without a source fingerprint", False, "results", [NEW], (2, 1, 0), 6,
                 targets=lambda t: t + [(NEW, None)]),
            Case("b removed", True, "edit", [], (1, 0, 1), 4, targets=lambda t: t[:1]),
            Case("b removed, edit not allowed", False, "results", [], (1, 0, 1), 5,
                 targets=lambda t: t[:1]),
            Case("no targets", True, "edit", [], (0, 0, 2), 4, targets=lambda t: []),
            Case("no targets, edit not allowed", False, "results", [], (0, 0, 2), 4,
                 targets=lambda t: []),
            # Damaged against stale result records.
            Case("a's result deleted", True, "results", [A], (1, 1, 0), 6,
                 result_blobs=result_of(A, None)),
            Case("a's result damaged", True, "results", [A], (1, 1, 0), 6,
                 result_blobs=result_of(A, model.blob("file_result", {"path": A}))),
            Case("b's result holds a finding the cache does not keep", True, "results", [B],
                 (1, 1, 0), 6, edits={B: lambda p: dict(p, faults=[{"code": "TPDG001"}])}),
            Case("a's result names an observation that is not recorded", True, "results", [A],
                 (1, 1, 0), 6, edits={A: lambda p: dict(p, dependencies=[{
                     "kind": "exists", "pattern": None, "query_path": "elsewhere",
                     "recursive": False}])}),
            Case("what a observed changed", True, "results", [A], (1, 0, 1), 6,
                 change=touch("pkg/c.py")),
            Case("what a observed changed, and b changed", True, "results", [A, B], (0, 0, 2), 5,
                 change=touch("pkg/c.py"), targets=changed(B)),
            Case("what b observed changed, and a changed", True, "results", [A, B], (0, 0, 2), 5,
                 change=touch("pkg/__init__.py", "x = 1\n"), targets=changed(A)),
            # Unusable dependencies or collection: never edit.
            Case("conflicting observations", True, "results", [A, B], (0, 2, 0), 6,
                 edits={"dependencies": conflicting}),
            Case("conflicting observations, b changed", True, "results", [A, B], (0, 1, 1), 5,
                 edits={"dependencies": conflicting}, targets=changed(B)),
            Case("dependencies not named by the index, b changed", True, "results", [A, B],
                 (0, 1, 1), 5, edits={"index": lambda p: dict(p, dependencies_fingerprint=None)},
                 targets=changed(B)),
            Case("a collection not named by the index, b changed", True, "results", [B],
                 (1, 0, 1), 5, edits={"index": lambda p: dict(p, collection_fingerprint=OTHER)},
                 targets=changed(B)),
            Case("a contribution of nothing, b changed", True, "results", [B], (1, 0, 1), 5,
                 edits={"collection": lambda p: {"contributions": p["contributions"] + [
                     {"applied_exception_keys": [], "faults": [], "path": "z.py",
                      "threshold_override_uses": [], "warnings": []}]}},
                 targets=changed(B)),
        ]
        for case in cases:
            with self.subTest(case.name):
                (plan, metrics), _, fingerprints = self.plan(case)
                self.assertEqual(plan[0], case.mode)
                self.assertEqual(plan[1], None if case.mode == "cold" else fingerprints["index"])
                self.assertEqual(plan[5], case.to_evaluate)
                self.assertEqual(plan[6:], case.counts)
                self.assertEqual(metrics[0], case.requested)
                self.assertEqual(metrics[2:], (0, 0, 0, 0))
                if case.mode == "results":
                    self.assertEqual(len(plan[3]), len(plan[2]))
                    self.assertEqual(plan[4], [])
                elif case.mode == "edit":
                    self.assertEqual(plan[3], [])

    def test_results_hand_back_resolved_payloads_and_entries(self):
        with tempfile.TemporaryDirectory() as repo:
            builder = standard_generation(repo)
            stored, fingerprints = builder.write(repo)
            (mode, index, retained, payloads, contributions, to_evaluate, *counts), metrics = (
                native.cache_plan_generation(repo, GLOBAL, builder.targets(), True, NO_LIMIT))
        self.assertEqual((mode, index, contributions, to_evaluate, counts),
                         ("results", fingerprints["index"], [], [], [2, 0, 0]))
        self.assertEqual(payloads, [resolved(payload, observations)
                                    for payload, observations in builder.files])
        for (path, source, result_fp, record_fp), (payload, _) in zip(retained, builder.files):
            key = fingerprints["results"][path]
            self.assertEqual((path, source), (payload["path"], payload["source_fingerprint"]))
            self.assertEqual(record_fp, model.fingerprint(stored[key][1]))
            self.assertEqual(result_fp, result_fingerprint(GLOBAL, record_fp))
            self.assertEqual(key, result_key(result_fp))
        bytes_read = sum(len(blob) for key, (_, blob) in stored.items() if key != "output.json")
        self.assertEqual(metrics, (6, bytes_read, 0, 0, 0, 0))

    def test_edit_hands_back_the_contributions_of_unchanged_files(self):
        with tempfile.TemporaryDirectory() as repo:
            builder = standard_generation(repo)
            stored, fingerprints = builder.write(repo)
            targets = changed(B)(builder.targets())
            (mode, index, retained, payloads, contributions, *_), metrics = (
                native.cache_plan_generation(repo, GLOBAL, targets, True, NO_LIMIT))
            self.assertEqual((mode, payloads), ("edit", []))
            self.assertEqual([entry[0] for entry in retained], [A])
            self.assertEqual(contributions, [contribution(builder.files[0][0])])
            # The contribution of a changed file is not handed back.
            targets = changed(A)(builder.targets())
            self.assertEqual(native.cache_plan_generation(repo, GLOBAL, targets, True,
                                                          NO_LIMIT)[0][4], [])
        fixed = ("metadata.json", "index.json", "dependencies.json", "collection.json")
        self.assertEqual(metrics, (4, sum(len(stored[key][1]) for key in fixed), 0, 0, 0, 0))

    def test_a_result_moved_under_another_global_fingerprint_is_evaluated(self):
        with tempfile.TemporaryDirectory() as repo:
            builder = standard_generation(repo)
            stored, fingerprints = builder.records()
            key = fingerprints["results"][A]
            record_fp = model.fingerprint(stored[key][1])
            moved_fp = result_fingerprint(OTHER, record_fp)

            def move(index):
                entries = [dict(e, result_fingerprint=moved_fp) if e["path"] == A else e
                           for e in index["entries"]]
                return dict(index, entries=entries)

            builder.write(repo, edits={"index": move},
                          blobs={result_key(moved_fp): stored[key][1]})
            plan, _ = native.cache_plan_generation(repo, GLOBAL, builder.targets(), True,
                                                   NO_LIMIT)
        self.assertEqual((plan[0], plan[5], plan[6:]), ("results", [A], (1, 1, 0)))

    def test_repeated_targets(self):
        with tempfile.TemporaryDirectory() as repo:
            builder = standard_generation(repo)
            builder.write(repo)
            targets = builder.targets()
            plan, metrics = native.cache_plan_generation(repo, GLOBAL, targets + targets[:1],
                                                         False, NO_LIMIT)
        # One entry per target, but a path counts once among the reused.
        self.assertEqual([entry[0] for entry in plan[2]], [A, B, A])
        self.assertEqual((plan[5], plan[6:], metrics[0]), ([], (2, 0, 0), 7))


class UnavailableStores(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.repo = folder.name
        self.targets = [(A, sha256(b"")), (B, None)]

    def plan(self, allow_edit=True, limit=NO_LIMIT):
        return native.cache_plan_generation(self.repo, GLOBAL, self.targets, allow_edit, limit)

    def test_no_store_or_a_foreign_one_plans_cold(self):
        cold = ("cold", None, [], [], [], [A, B], 0, 2, 0)
        self.assertEqual(self.plan(), (cold, ZEROS))
        make_database(self.repo, own_schema(application_id=7))
        self.assertEqual(self.plan(), (cold, (4, 0, 0, 0, 0, 0)))

    def test_an_unreadable_store_gives_no_plan(self):
        make_database(self.repo, [])  # empty and unstamped
        self.assertEqual(self.plan(), (None, ZEROS))
        with open(os.path.join(self.repo, ".tovra", "cache", "v4.db"), "wb") as stream:
            stream.write(b"SQLite format 3\0" + b"\xff" * 4000)
        self.assertEqual(self.plan(), (None, ZEROS))

    def test_records_beyond_the_size_limit_read_as_missing(self):
        standard_generation(self.repo).write(self.repo)
        plan, metrics = self.plan(limit=200)
        self.assertEqual(plan[0], "cold")
        self.assertEqual(metrics[0], 4)


class Arguments(unittest.TestCase):
    def test_conversion_errors_name_the_argument(self):
        cases = [
            ((".", GLOBAL, "a.py", True, 0), TypeError, "targets"),
            ((".", GLOBAL, [], 1, 0), TypeError, "allow_edit"),
            ((".", GLOBAL, [], None, 0), TypeError, "allow_edit"),
            ((".", GLOBAL, [], True, -1), OverflowError, "maximum_decoded_bytes"),
            ((".", 1, [], True, 0), TypeError, "global_fingerprint"),
        ]
        for arguments, error, name in cases:
            with self.subTest(arguments=arguments):
                with self.assertRaises(error) as raised:
                    native.cache_plan_generation(*arguments)
                self.assertIn(f"while processing '{name}'", raised.exception.__notes__)


if __name__ == "__main__":
    unittest.main()
