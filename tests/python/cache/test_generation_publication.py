"""cache_publish_generation and cache_store_check_output: the generation chain from plan to
replay, the records a publication writes (against the independent model of generation_model),
every reason a publication is refused, and the storage of check outputs."""

import hashlib
import os
import tempfile
import unittest

import record_model as model
import tovra._native as native
from generation_model import (GLOBAL, NO_LIMIT, fault, resolved, result_fingerprint, result_key,
                              standard_generation, write_tree)
from store_fixtures import ZEROS, database_path, stored_rows

OTHER = "2" * 64
A, B = "pkg/a.py", "pkg/b.py"
FIXED = ("metadata.json", "index.json", "dependencies.json", "collection.json")


def observation_order(recorded):
    return (recorded["query_path"].encode(), recorded["kind"].encode(),
            (recorded["pattern"] or "").encode(), recorded["recursive"])


def sorted_observations(payload):
    return {"observations": sorted(payload["observations"], key=observation_order)}


def model_generation(builder):
    """The fixed and result records the model builds for the builder's files, observations in
    the order a publication writes them; the output record is left out."""
    records, fingerprints = builder.records(edits={"dependencies": sorted_observations})
    del records["output.json"]
    return records, fingerprints


def evaluations(builder, paths=None):
    """The evaluation of each file (all, or those of `paths` in that order) as the front end hands
    it in: the file result with its full observations."""
    files = {payload["path"]: (payload, recorded) for payload, recorded in builder.files}
    return [resolved(*files[path]) for path in (paths or list(files))]


def entry_of(stored, fingerprints, path, source):
    """The index entry of a stored file as a plan hands it back."""
    record_fp = model.fingerprint(stored[fingerprints["results"][path]][1])
    return (path, source, result_fingerprint(GLOBAL, record_fp), record_fp)


def publish(repo, expected, retained, evaluated, keep_all=False, limit=NO_LIMIT,
            global_fingerprint=GLOBAL):
    return native.cache_publish_generation(repo, global_fingerprint, expected, retained,
                                           evaluated, (keep_all, limit))


def store_output(repo, index_fingerprint, targets, plain="plain", color="color", exit_code=1,
                 limit=NO_LIMIT):
    return native.cache_store_check_output(repo, GLOBAL, index_fingerprint,
                                           (targets, plain, color, exit_code), limit)


def replay(repo, targets):
    return native.cache_replay_generation(repo, GLOBAL, targets, NO_LIMIT)


class RepositoryCase(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.repo = folder.name


class GenerationChain(RepositoryCase):
    """Plan, publish, store the output, replay; then one source changes and the chain moves on."""

    def test_plan_publish_store_replay(self):
        builder = standard_generation(self.repo)
        targets = builder.targets()
        plan, _ = native.cache_plan_generation(self.repo, GLOBAL, targets, True, NO_LIMIT)
        self.assertEqual(plan[:3] + (plan[5],), ("cold", None, [], [A, B]))

        result, metrics = publish(self.repo, plan[1], plan[2], evaluations(builder))
        expected, fingerprints = model_generation(builder)
        self.assertEqual(result, (2, 0, False, False, fingerprints["index"]))
        self.assertEqual(stored_rows(self.repo), expected)
        written = sum(len(blob) for _, blob in expected.values())
        # Two reads (metadata and index); the prune finds only the two results just written.
        self.assertEqual(metrics, (2, 0, 6, written, 2, 0))

        stored, metrics = store_output(self.repo, result[4], [A, B], "one", "\x1b[1mone", 1)
        self.assertTrue(stored)
        self.assertEqual((metrics[0], metrics[2], metrics[4:]), (2, 1, (0, 0)))
        self.assertEqual(replay(self.repo, targets)[0],
                         ([A, B], "one", "\x1b[1mone", 1, fingerprints["index"]))

        # pkg/b.py changes: the edit plan names it, and only it is evaluated again.
        sources = write_tree(self.repo, {B: "VALUE = 2\n"})
        builder.files[1][0]["source_fingerprint"] = sources[B]
        builder.files[1][0]["faults"] = [fault(B, "TFH002", 1, 0, "changed")]
        targets = builder.targets()
        self.assertIsNone(replay(self.repo, targets)[0])
        plan, _ = native.cache_plan_generation(self.repo, GLOBAL, targets, True, NO_LIMIT)
        self.assertEqual((plan[0], plan[1], plan[5]), ("edit", fingerprints["index"], [B]))

        result, metrics = publish(self.repo, plan[1], plan[2], evaluations(builder, [B]))
        expected, second = model_generation(builder)
        self.assertEqual(result, (1, 0, False, False, second["index"]))
        # The old result of pkg/b.py is deleted with the old generation, the old output stays.
        self.assertEqual({k: v for k, v in stored_rows(self.repo).items() if k != "output.json"},
                         expected)
        self.assertEqual((metrics[0], metrics[2], metrics[5]), (5, 5, 1))
        self.assertIsNone(replay(self.repo, targets)[0])

        self.assertTrue(store_output(self.repo, result[4], [A, B], "two", "2", 0)[0])
        self.assertEqual(replay(self.repo, targets)[0], ([A, B], "two", "2", 0, second["index"]))

        # The first plan's index is stale now: neither a publication nor an output builds on it.
        before = stored_rows(self.repo)
        self.assertEqual(publish(self.repo, fingerprints["index"], [], evaluations(builder)),
                         ((0, 0, True, True, None), ZEROS))
        self.assertEqual(store_output(self.repo, fingerprints["index"], [A, B]), (False, ZEROS))
        self.assertEqual(stored_rows(self.repo), before)
        self.assertEqual(replay(self.repo, targets)[0], ([A, B], "two", "2", 0, second["index"]))

    def test_an_edit_of_a_large_collection_writes_the_model_records(self):
        """A collection large enough for the process to remember once a plan has read it: the
        next publication keeps its contributions as they are stored, and still writes exactly the
        model's records, with kept, replaced, dropped and new files, paths that need escapes
        among them."""
        builder = standard_generation(self.repo)
        paths = [f"pkg/m{i:02d}.py" for i in range(48)] + [
            "pkg/\u00e9t\u00e9.py", 'pkg/q"uote.py', "pkg/c\x01.py", "pkg/\U0001f600.py",
            "pkg/Z.py"]
        for i, path in enumerate(paths):
            # Messages of hexadecimal digits compress poorly: tens of kilobytes stored.
            messages = [hashlib.sha256(f"{path}{n}".encode()).hexdigest() * 3 for n in range(6)]
            builder.add(path, "%064x" % i,
                        faults=[fault(path, "TFA001", n + 1, 0, m) for n, m in enumerate(messages)])
        targets = builder.targets()
        plan, _ = native.cache_plan_generation(self.repo, GLOBAL, targets, True, NO_LIMIT)
        publish(self.repo, plan[1], plan[2], evaluations(builder))
        expected, _ = model_generation(builder)
        self.assertEqual(stored_rows(self.repo), expected)
        self.assertGreater(len(expected["collection.json"][1]), 1 << 14)

        # pkg/b.py gets a finding, pkg/m05.py goes, a file with a finding comes.
        sources = write_tree(self.repo, {B: "VALUE = 2\n"})
        builder.files[1][0]["source_fingerprint"] = sources[B]
        builder.files[1][0]["faults"] = [fault(B, "TFH002", 1, 0, "now \u00e9\"\\ too")]
        builder.files = [f for f in builder.files if f[0]["path"] != "pkg/m05.py"]
        builder.add("pkg/n\u00e9w.py", "f" * 64, faults=[fault("pkg/n\u00e9w.py")])
        plan, _ = native.cache_plan_generation(self.repo, GLOBAL, builder.targets(), True,
                                               NO_LIMIT)
        self.assertEqual((plan[0], plan[5]), ("edit", [B, "pkg/n\u00e9w.py"]))
        result, metrics = publish(self.repo, plan[1], plan[2], evaluations(builder, plan[5]))
        expected, fingerprints = model_generation(builder)
        self.assertEqual(result, (2, 0, False, False, fingerprints["index"]))
        self.assertEqual(stored_rows(self.repo), expected)
        # Read: the four fixed records and each retained result; written: the two results and
        # the four fixed records.
        self.assertEqual((metrics[0], metrics[2]), (4 + len(plan[2]), 6))

    def test_an_empty_store_without_evaluations_gets_an_empty_generation(self):
        builder = standard_generation(self.repo)
        builder.files.clear()
        expected, fingerprints = model_generation(builder)
        result, metrics = publish(self.repo, None, [], [])
        self.assertEqual(result, (0, 0, False, False, fingerprints["index"]))
        self.assertEqual(stored_rows(self.repo), expected)
        self.assertEqual(sorted(expected), sorted(FIXED))
        self.assertEqual(metrics, (2, 0, 4, sum(len(b) for _, b in expected.values()), 0, 0))
        # An empty check replays once its output is stored.
        self.assertTrue(store_output(self.repo, result[4], [], "", "", 0)[0])
        self.assertEqual(replay(self.repo, [])[0], ([], "", "", 0, fingerprints["index"]))


class Case:
    """One publication over the standard generation stored with `edits` and `blobs` (see
    GenerationBuilder.records). The default publication is the edit of pkg/b.py: pkg/a.py
    retained, pkg/b.py evaluated with a new source, on the stored index. `change` adjusts its
    arguments (a dict: expected, retained, evaluations, keep_all, limit, global_fingerprint) and
    may store more rows; `result` is the expected result with the new index fingerprint left out
    (True: one is given; None: none)."""

    def __init__(self, name, result, change=None, edits=None, blobs=None):
        self.name, self.result, self.change = name, result, change
        self.edits, self.blobs = edits, blobs


def changed_b(builder):
    payload, recorded = builder.files[1]
    return resolved(dict(payload, source_fingerprint=OTHER), recorded)


def conflicting(payload):
    first = payload["observations"][0]
    return {"observations": payload["observations"] + [dict(first, requester_path=B, answer=[])]}


def with_evaluations(*make):
    return lambda arguments, builder, repo: arguments.update(
        evaluations=[m(builder) if callable(m) else m for m in make])


def retained_as(**fields):
    def change(arguments, builder, repo):
        path, source, result_fp, record_fp = arguments["retained"][0]
        entry = dict(path=path, source=source, result_fp=result_fp, record_fp=record_fp)
        entry.update(fields)
        arguments["retained"] = [(entry["path"], entry["source"], entry["result_fp"],
                                  entry["record_fp"])]
    return change


def arguments_with(**values):
    return lambda arguments, builder, repo: arguments.update(values)


def b_observing(answer=None):
    """pkg/b.py evaluated with one observation more: the glob that pkg/a.py recorded, with its
    answer unless another is given."""
    def make(builder):
        evaluation = changed_b(builder)
        glob = dict(builder.files[0][1][0], requester_path=B)
        if answer is not None:
            glob["answer"] = answer
        evaluation["dependencies"] = [glob] + evaluation["dependencies"]
        return evaluation
    return make


def b_with(**members):
    def make(builder):
        evaluation = changed_b(builder)
        evaluation.update(members)
        return {k: v for k, v in evaluation.items() if v is not None}
    return make


def b_result_stored_elsewhere(arguments, builder, repo):
    """A record under the key pkg/b.py's new result will have, which the stored index does not
    name."""
    payload = dict(changed_b(builder))
    payload["dependencies"] = [{name: o[name] for name in ("kind", "pattern", "query_path",
                                                           "recursive")}
                               for o in payload["dependencies"]]
    key = result_key(result_fingerprint(GLOBAL, model.fingerprint(
        model.blob("file_result", payload))))
    assert native.cache_write_batch(repo, [(key, "file_result", b"x", False)])[0]


def a_result(blob):
    """Replaces (None: deletes) the stored result record of pkg/a.py."""
    return lambda fingerprints: {fingerprints["results"][A]: blob}


def a_unchanged(builder):
    return resolved(*builder.files[0])


SKIPPED = (1, 1, False)  # one published, one skipped, written
ABORTED = (0, 0, True, True)


class PublicationTable(RepositoryCase):
    def run_case(self, case):
        builder = standard_generation(self.repo)
        blobs = case.blobs
        if callable(blobs):
            blobs = blobs(builder.records()[1])
        unbroken, _ = builder.records(case.edits)
        _, fingerprints = builder.write(self.repo, case.edits, blobs)
        a_source = builder.files[0][0]["source_fingerprint"]
        arguments = dict(expected=fingerprints["index"],
                         retained=[entry_of(unbroken, fingerprints, A, a_source)],
                         evaluations=[changed_b(builder)], keep_all=False, limit=NO_LIMIT,
                         global_fingerprint=GLOBAL)
        if case.change:
            case.change(arguments, builder, self.repo)
        before = stored_rows(self.repo)
        result, metrics = publish(self.repo, arguments["expected"], arguments["retained"],
                                  arguments["evaluations"], arguments["keep_all"],
                                  arguments["limit"], arguments["global_fingerprint"])
        return before, result, metrics

    def test_refusals_and_skipped_evaluations(self):
        cases = [
            Case("the edit of pkg/b.py", (1, 0, False, False)),
            # The stored generation is not the one the plan saw.
            Case("another index was published since the plan", ABORTED,
                 arguments_with(expected=OTHER)),
            Case("no index is stored", ABORTED, blobs={"index.json": None}),
            Case("the stored index does not decode", ABORTED,
                 edits={"index": lambda p: dict(p, entries=p["entries"][::-1])}),
            Case("the metadata is for another global fingerprint", ABORTED,
                 edits={"metadata": lambda p: {"global_fingerprint": OTHER}}),
            Case("retained entries without an expected index or a stored generation", ABORTED,
                 arguments_with(expected=None),
                 edits={"metadata": lambda p: {"global_fingerprint": OTHER}}),
            # Retained entries that are not the stored ones.
            Case("a retained entry with another source", ABORTED, retained_as(source=OTHER)),
            Case("a retained entry with another record fingerprint", ABORTED,
                 retained_as(record_fp=OTHER)),
            Case("a retained entry whose path is not stored", ABORTED, retained_as(path="c.py")),
            Case("a retained entry whose result fingerprint is no fingerprint", ABORTED,
                 retained_as(result_fp="../x")),
            Case("a retained entry whose result fingerprint is one character", ABORTED,
                 retained_as(result_fp="a")),
            # The stored generation cannot be carried over.
            Case("stored observations that disagree", ABORTED, edits={"dependencies": conflicting}),
            Case("the retained file's result record is missing", ABORTED,
                 blobs=a_result(None)),
            Case("the retained file's result record is damaged", ABORTED,
                 blobs=a_result(model.blob("file_result", {"path": A}))),
            # What would be written is inconsistent.
            Case("an evaluation disagrees with a retained file's observation", ABORTED,
                 with_evaluations(b_observing([]))),
            Case("a record beyond the size limit", ABORTED,
                 arguments_with(expected=None, retained=[], limit=300)),
            Case("a retained file is evaluated too", ABORTED,
                 with_evaluations(changed_b, a_unchanged)),
            Case("one file is evaluated twice", ABORTED, with_evaluations(changed_b, changed_b)),
            # Evaluations that cannot be used are skipped; the others are published.
            Case("an evaluation that agrees with a retained file's observation",
                 (1, 0, False, False), with_evaluations(b_observing())),
            Case("a None evaluation", SKIPPED + (False,), with_evaluations(None, changed_b)),
            Case("an evaluation without its warnings", SKIPPED + (True,),
                 with_evaluations(b_with(warnings=None), changed_b)),
            Case("an observation asked by another file", SKIPPED + (True,),
                 with_evaluations(changed_b, lambda b: dict(
                     resolved(*b.files[0]), dependencies=[dict(
                         b.files[0][1][0], requester_path=B)]))),
            Case("a finding of the Dagster pack", SKIPPED + (True,),
                 with_evaluations(b_with(faults=[fault(B, "TPDG024")]), changed_b)),
            Case("an evaluation that is not an object", SKIPPED + (True,),
                 with_evaluations([B], changed_b)),
            # Storage refuses: an insert-only key that exists.
            Case("a new result key is taken by a record the index does not name",
                 (0, 0, True, False), b_result_stored_elsewhere),
        ]
        for case in cases:
            with self.subTest(case.name):
                self.setUp()
                before, result, metrics = self.run_case(case)
                self.assertEqual(result[:4], case.result)
                if result[2]:
                    self.assertIsNone(result[4])
                    self.assertEqual(metrics, ZEROS)
                    self.assertEqual(stored_rows(self.repo), before)
                else:
                    self.assertEqual(model.fingerprint(stored_rows(self.repo)["index.json"][1]),
                                     result[4])
                    # One result record per published file, four fixed records; r + 4 reads.
                    self.assertEqual((metrics[0], metrics[2]), (5, result[0] + 4))

    def test_a_global_fingerprint_that_is_not_a_fingerprint_builds_on_nothing(self):
        upper = "A" * 64
        builder = standard_generation(self.repo, upper)
        _, fingerprints = builder.write(self.repo)
        before = stored_rows(self.repo)
        self.assertEqual(publish(self.repo, fingerprints["index"], [], evaluations(builder),
                                 global_fingerprint=upper), ((0, 0, True, True, None), ZEROS))
        self.assertEqual(stored_rows(self.repo), before)
        result, _ = publish(self.repo, None, [], evaluations(builder), global_fingerprint=upper)
        self.assertEqual(result[:4], (2, 0, False, False))
        plan, _ = native.cache_plan_generation(self.repo, upper, builder.targets(), True,
                                               NO_LIMIT)
        self.assertEqual(plan[0], "cold")

    def test_a_float_in_an_evaluation_raises_and_writes_nothing(self):
        builder = standard_generation(self.repo)
        evaluation = changed_b(builder)
        evaluation["faults"] = [dict(fault(B), line=1.0)]
        with self.assertRaises(ValueError) as raised:
            publish(self.repo, None, [], [evaluation])
        self.assertEqual(str(raised.exception),
                         "Cache records require a nonempty kind and canonical payload.")
        self.assertFalse(os.path.exists(os.path.join(self.repo, ".tovra")))


class CarriedOver(RepositoryCase):
    """What a publication keeps of the stored generation."""

    def stored(self):
        builder = standard_generation(self.repo)
        stored, fingerprints = builder.write(self.repo)
        entries = {payload["path"]: entry_of(stored, fingerprints, payload["path"],
                                             payload["source_fingerprint"])
                   for payload, _ in builder.files}
        return builder, stored, fingerprints, entries

    def payload(self, key, kind):
        return native.cache_read_batch(self.repo, [(key, kind)], NO_LIMIT)[1][0][1]

    def test_result_records_of_a_file_evaluated_again(self):
        builder, stored, fingerprints, entries = self.stored()
        a_key = fingerprints["results"][A]
        # The same result again: its record is written in place and nothing is deleted.
        result, metrics = publish(self.repo, fingerprints["index"], [entries[B]],
                                  [a_unchanged(builder)])
        self.assertFalse(result[2])
        self.assertEqual(stored_rows(self.repo)[a_key], stored[a_key])
        self.assertEqual(metrics[5], 0)
        # Another result: the new record is inserted and the old one deleted.
        evaluation = a_unchanged(builder)
        evaluation["warnings"] = [fault(A, "TFA002")]
        result, metrics = publish(self.repo, result[4], [entries[B]], [evaluation])
        self.assertFalse(result[2])
        rows = stored_rows(self.repo)
        self.assertNotIn(a_key, rows)
        self.assertEqual(len([k for k in rows if k.startswith("results/")]), 2)
        self.assertEqual(metrics[5], 1)

    def test_observations_kept(self):
        builder, stored, fingerprints, entries = self.stored()
        a_observed = sorted(builder.files[0][1], key=observation_order)
        b_observed = sorted(builder.files[1][1], key=observation_order)
        evaluation = dict(changed_b(builder), dependencies=[])
        cases = [
            # Only what the retained file refers to, then everything stored.
            (False, [entries[A]], a_observed, 5),
            (True, [entries[A]], sorted(a_observed + b_observed, key=observation_order), 5),
            # Without retained files, only all-keeping reads the stored findings.
            (False, [], [], 2),
            (True, [], sorted(a_observed + b_observed, key=observation_order), 4),
        ]
        for keep_all, retained, observed, requested in cases:
            with self.subTest(keep_all=keep_all, retained=len(retained)):
                self.setUp()
                builder, stored, fingerprints, entries = self.stored()
                retained = [entries[A]] if retained else []
                result, metrics = publish(self.repo, fingerprints["index"], retained,
                                          [evaluation], keep_all)
                self.assertFalse(result[2])
                self.assertEqual(metrics[0], requested)
                self.assertEqual(self.payload("dependencies.json", "dependencies"),
                                 {"observations": observed})
                # Contributions survive only for retained paths: pkg/a.py has a finding.
                contributions = self.payload("collection.json", "collection")["contributions"]
                self.assertEqual([c["path"] for c in contributions], [A] if retained else [])

    def test_a_stored_observation_answered_otherwise_since(self):
        # pkg/b.py, evaluated again, finds another answer to the glob of pkg/a.py, which is not
        # retained. One question keeps one answer: the stored one goes unless every stored
        # observation is kept, and then the publication is refused and writes nothing.
        for keep_all in (False, True):
            with self.subTest(keep_all=keep_all):
                self.setUp()
                builder, stored, fingerprints, _ = self.stored()
                evaluation = b_observing(["pkg/b.py"])(builder)
                result, metrics = publish(self.repo, fingerprints["index"], [], [evaluation],
                                          keep_all)
                if keep_all:
                    self.assertEqual((result, metrics), ((0, 0, True, True, None), ZEROS))
                    self.assertEqual(stored_rows(self.repo), stored)
                    continue
                self.assertEqual(result[:4], (1, 0, False, False))
                observed = self.payload("dependencies.json", "dependencies")["observations"]
                self.assertEqual(observed, sorted(evaluation["dependencies"],
                                                  key=observation_order))


class CheckOutputStorage(RepositoryCase):
    def published(self):
        builder = standard_generation(self.repo)
        result, _ = publish(self.repo, None, [], evaluations(builder))
        return builder, result[4]

    def test_output_record(self):
        _, index = self.published()
        cases = [
            ([A, B], "plain", "\x1b[31mcolor\x1b[0m", -1),
            ([], "", "", 0),
            ([B, B], "\u00e9\U0001f600", "x", 2**63 - 1),
            ([A], "p", "c", -(2**63)),
        ]
        for targets, plain, color, exit_code in cases:
            with self.subTest(targets=targets, exit_code=exit_code):
                stored, metrics = store_output(self.repo, index, targets, plain, color, exit_code)
                self.assertTrue(stored)
                expected = model.blob("check_output", {
                    "targets": targets, "plain_output": plain, "color_output": color,
                    "exit_code": exit_code, "index_fingerprint": index,
                    "global_fingerprint": GLOBAL})
                self.assertEqual(stored_rows(self.repo)["output.json"], ("check_output", expected))
                self.assertEqual(metrics[2:], (1, len(expected), 0, 0))
                self.assertEqual(metrics[0], 2)

    def test_refusals_store_nothing(self):
        builder, index = self.published()
        self.assertTrue(store_output(self.repo, index, [A, B], "first")[0])
        before = stored_rows(self.repo)
        cases = [
            ("another index", lambda: store_output(self.repo, OTHER, [A, B])),
            ("another global fingerprint", lambda: native.cache_store_check_output(
                self.repo, OTHER, index, ([A, B], "p", "c", 0), NO_LIMIT)),
            ("a record beyond the size limit", lambda: store_output(self.repo, index, [A, B],
                                                                   limit=100)),
        ]
        for name, call in cases:
            with self.subTest(name):
                self.assertEqual(call(), (False, ZEROS))
                self.assertEqual(stored_rows(self.repo), before)
        # A publication replaces the index: the output stored for the old one stays, unused.
        builder.files[1][0]["warnings"] = [fault(B, "X1")]
        result, _ = publish(self.repo, index, [], evaluations(builder))
        self.assertFalse(result[2])
        self.assertEqual(store_output(self.repo, index, [A, B]), (False, ZEROS))
        self.assertEqual(stored_rows(self.repo)["output.json"], before["output.json"])
        self.assertIsNone(replay(self.repo, builder.targets())[0])

    def test_without_a_store(self):
        # Too large to encode: the file system is not touched.
        self.assertEqual(store_output(self.repo, OTHER, [A], limit=10), (False, ZEROS))
        self.assertFalse(os.path.exists(os.path.join(self.repo, ".tovra")))
        # No metadata to build on: the write transaction creates the file and declines.
        self.assertEqual(store_output(self.repo, OTHER, [A]), (False, ZEROS))
        self.assertTrue(os.path.isfile(database_path(self.repo)))
        self.assertEqual(stored_rows(self.repo), {})


class Arguments(unittest.TestCase):
    def test_conversion_errors_name_the_argument(self):
        entry = ("a.py", OTHER, OTHER, OTHER)
        publish_cases = [
            ((".", GLOBAL, None, [], (), (False, 0)), TypeError, "evaluations"),
            ((".", GLOBAL, None, "abcd", [], (False, 0)), TypeError, "retained_entries"),
            ((".", GLOBAL, None, [entry[:3]], [], (False, 0)), ValueError, "retained_entries"),
            ((".", GLOBAL, 1, [], [], (False, 0)), TypeError, "expected_index_fingerprint"),
            ((".", GLOBAL, None, [], [], (False,)), ValueError, "options"),
            ((".", GLOBAL, None, [], [], [False, 0]), TypeError, "options"),
            ((".", GLOBAL, None, [], [], (False, -1)), OverflowError, "options"),
            ((".", GLOBAL, None, [], [{1: 2}], (False, 0)), ValueError, "evaluations"),
        ]
        store_cases = [
            ((".", GLOBAL, None, ([], "", "", 0), 0), TypeError, "expected_index_fingerprint"),
            ((".", GLOBAL, OTHER, ([], "", "", 2**63), 0), OverflowError, "surface"),
            ((".", GLOBAL, OTHER, ([], "", "", "0"), 0), TypeError, "surface"),
            ((".", GLOBAL, OTHER, ("ab", "", "", 0), 0), TypeError, "surface"),
            ((".", GLOBAL, OTHER, ([], "", ""), 0), ValueError, "surface"),
            ((".", GLOBAL, OTHER, ([], "", "", 0), -1), OverflowError, "maximum_decoded_bytes"),
        ]
        for function, cases in ((native.cache_publish_generation, publish_cases),
                                (native.cache_store_check_output, store_cases)):
            for arguments, error, name in cases:
                with self.subTest(function=function.__name__, arguments=arguments):
                    with self.assertRaises(error) as raised:
                        function(*arguments)
                    self.assertIn(f"while processing '{name}'", raised.exception.__notes__)


if __name__ == "__main__":
    unittest.main()
