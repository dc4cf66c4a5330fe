"""cache_replay_generation against generations written by an independent model."""

import os
import shutil
import sys
import tempfile
import unittest

import record_model as model
import tovra._native as native
from generation_model import GLOBAL, NO_LIMIT, GenerationBuilder, Scenario, observation, sha256
from store_fixtures import ZEROS, make_database, own_schema

OTHER = "2" * 64
FIXED_KEYS = ("metadata.json", "index.json", "output.json", "dependencies.json")


def edit_output(**members):
    return {"output": lambda payload: dict(payload, **members)}


def edit_observations(change):
    return {"dependencies": lambda payload: {"observations": change(payload["observations"])}}


def reversed_glob(observations):
    return [dict(o, answer=o["answer"][::-1]) if o["kind"] == "glob" else o
            for o in observations]


def touch(root, path, text=""):
    with open(os.path.join(root, path), "w", encoding="utf-8") as stream:
        stream.write(text)


def set_exit_code(code):
    def change(builder):
        builder.exit_code = code
    return change


class Case(Scenario):
    def __init__(self, name, global_fingerprint=GLOBAL, limit=NO_LIMIT, **scenario):
        super().__init__(name, **scenario)
        self.global_fingerprint, self.limit = global_fingerprint, limit


class ReplayTable(unittest.TestCase):
    def run_case(self, case):
        with tempfile.TemporaryDirectory() as repo:
            _, stored, fingerprints, targets = case.store(repo)
            answer = native.cache_replay_generation(repo, case.global_fingerprint, targets,
                                                    case.limit)
            return answer, stored, fingerprints

    def test_a_current_generation_replays_with_the_counters_of_both_reads(self):
        answer, stored, fingerprints = self.run_case(Case("current"))
        self.assertEqual(answer[0], (["pkg/a.py", "pkg/b.py"], "plain", "\x1b[1mcolor\x1b[0m", 0,
                                     fingerprints["index"]))
        bytes_read = sum(len(stored[key][1]) for key in FIXED_KEYS)
        self.assertEqual(answer[1], (4, bytes_read, 0, 0, 0, 0))

    def test_hits(self):
        def no_observations(builder):
            for payload, observations in builder.files:
                payload["dependencies"] = []
                observations.clear()

        def no_files(builder):
            builder.files.clear()

        cases = [
            Case("exit code 3", builder=set_exit_code(3)),
            Case("the largest exit code", builder=set_exit_code(2**63 - 1)),
            Case("a file nobody observed appears", change=lambda repo: os.mkdir(
                os.path.join(repo, "elsewhere"))),
            Case("a file that matches no observed glob", change=lambda repo: touch(
                repo, "pkg/notes.txt")),
            Case("no observations at all", builder=no_observations),
            Case("no targets, no entries", builder=no_files),
            Case("unrelated records stored beside", blobs={"other/x": model.blob("k", 1)}),
        ]
        for case in cases:
            with self.subTest(case.name):
                answer, _, fingerprints = self.run_case(case)
                self.assertIsNotNone(answer[0])
                self.assertEqual(answer[0][4], fingerprints["index"])
                self.assertEqual(answer[1][0], 4)

    def test_misses(self):
        def moved(path, replacement):
            def change(repo):
                full = os.path.join(repo, path)
                os.remove(full)
                replacement(full)
            return change

        def conflicting(observations):
            first = observations[0]
            return observations + [dict(first, requester_path="pkg/b.py", answer=[])]

        cases = [
            # the targets
            Case("targets reordered", targets=lambda t: t[::-1]),
            Case("a target fewer", targets=lambda t: t[:1]),
            Case("a target more", targets=lambda t: t + [("pkg/__init__.py", sha256(b""))]),
            Case("a target without a source fingerprint", targets=lambda t: [(t[0][0], None)] +
                 t[1:]),
            Case("a changed source", targets=lambda t: [(t[0][0], OTHER)] + t[1:]),
            # the global fingerprint
            Case("another global fingerprint", global_fingerprint=OTHER),
            Case("metadata of another global fingerprint",
                 edits={"metadata": lambda p: {"global_fingerprint": OTHER}}),
            Case("a global fingerprint that is not one", global_fingerprint="A" * 64,
                 builder=lambda b: setattr(b, "global_fingerprint", "A" * 64)),
            # the records and their chain
            Case("no dependencies fingerprint",
                 edits={"index": lambda p: dict(p, dependencies_fingerprint=None)}),
            Case("other dependencies named",
                 edits={"index": lambda p: dict(p, dependencies_fingerprint=OTHER)}),
            Case("an output for another index", edits=edit_output(index_fingerprint=OTHER)),
            Case("an output of another global fingerprint",
                 edits=edit_output(global_fingerprint=OTHER)),
            Case("an output of other targets", edits=edit_output(targets=["pkg/b.py",
                                                                           "pkg/a.py"])),
            Case("an output with a member more", edits=edit_output(extra=1)),
            Case("a negative exit code", builder=set_exit_code(-1)),
            Case("an exit code as text", edits=edit_output(exit_code="0")),
            Case("no output", blobs={"output.json": None}),
            Case("no dependencies", blobs={"dependencies.json": None}),
            Case("no index", blobs={"index.json": None}),
            Case("damaged dependencies", blobs={"dependencies.json": b"{"}),
            Case("an index entry out of order",
                 edits={"index": lambda p: dict(p, entries=p["entries"][::-1])}),
            Case("conflicting observations", edits=edit_observations(conflicting)),
            Case("an observation asked by the root",
                 edits=edit_observations(lambda o: [dict(o[0], requester_path=".")] + o[1:])),
            Case("records beyond the size limit", limit=200),
            # the repository
            Case("a glob answer stored in another order", edits=edit_observations(reversed_glob)),
            Case("a new file matching a glob", change=lambda repo: touch(repo, "pkg/c.py")),
            Case("a changed directory listing", change=lambda repo: os.mkdir(
                os.path.join(repo, "tools", "sub"))),
            Case("an observed missing file appears", change=lambda repo: os.makedirs(
                os.path.join(repo, "docs", "readme"))),
            Case("a file that became a folder", change=moved("tools/x.txt", os.mkdir)),
            Case("a changed source that was observed",
                 change=lambda repo: touch(repo, "pkg/__init__.py", "x = 1\n")),
            Case("an observed folder removed",
                 change=lambda repo: shutil.rmtree(os.path.join(repo, "tools"))),
        ]
        for case in cases:
            with self.subTest(case.name):
                self.assertEqual(self.run_case(case)[0], (None, ZEROS))


    def test_a_large_output_decoded_beside_the_observation_check(self):
        # An output large enough to be decoded side by side with the dependencies, whose
        # observations are then checked while the output is still decoding.
        text = os.urandom(200_000).hex()

        def large_output(builder):
            builder.plain_output, builder.color_output = text, "\x1b[1m" + text + "\x1b[0m"

        answer, _, fingerprints = self.run_case(Case("large", builder=large_output))
        self.assertIsNotNone(answer[0])
        self.assertEqual(answer[0][1:3], (text, "\x1b[1m" + text + "\x1b[0m"))
        misses = [
            Case("a new file matching a glob", builder=large_output,
                 change=lambda repo: touch(repo, "pkg/c.py")),
            Case("other dependencies named", builder=large_output,
                 edits={"index": lambda p: dict(p, dependencies_fingerprint=OTHER)}),
            Case("damaged dependencies", builder=large_output,
                 blobs={"dependencies.json": b"{"}),
            Case("an output for another index", builder=large_output,
                 edits=edit_output(index_fingerprint=OTHER)),
        ]
        for case in misses:
            with self.subTest(case.name):
                self.assertEqual(self.run_case(case)[0], (None, ZEROS))


    def test_long_outputs_come_back_at_the_width_of_their_widest_character(self):
        # Outputs of megabytes go to Python at the width their widest character needs, found in
        # shares side by side: the wide character in the first share, in the last, or none.
        long = "line of text\n" * 350_000
        outputs = [
            ("four bytes, late", long + "\U0001f600", "\x1b[1m" + long + "\x1b[0m"),
            ("two bytes, early", "\u20ac" + long, long + "\u0100"),
            ("Latin-1 and ASCII", long + "\u00e9", long),
        ]
        for name, plain, color in outputs:
            with self.subTest(name):
                def long_output(builder):
                    builder.plain_output, builder.color_output = plain, color

                answer = self.run_case(Case(name, builder=long_output))[0]
                self.assertIsNotNone(answer[0])
                self.assertEqual(answer[0][1:3], (plain, color))
                for built, expected in zip(answer[0][1:3], (plain, color)):
                    self.assertEqual(sys.getsizeof(built),
                                     sys.getsizeof(expected.encode("utf-8").decode("utf-8")))


class UnavailableStores(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.repo = folder.name

    def replay(self, targets=()):
        return native.cache_replay_generation(self.repo, GLOBAL, list(targets), NO_LIMIT)

    def test_no_store_and_foreign_or_empty_files_miss_with_zero_counters(self):
        self.assertEqual(self.replay(), (None, ZEROS))
        make_database(self.repo, own_schema(application_id=7))
        self.assertEqual(self.replay(), (None, ZEROS))
        os.remove(os.path.join(self.repo, ".tovra", "cache", "v4.db"))
        make_database(self.repo, [])
        self.assertEqual(self.replay(), (None, ZEROS))

    def test_a_root_that_does_not_exist(self):
        self.assertEqual(native.cache_replay_generation(os.path.join(self.repo, "missing"), GLOBAL,
                                                        [], NO_LIMIT), (None, ZEROS))
        self.assertFalse(os.path.exists(os.path.join(self.repo, "missing")))


class Arguments(unittest.TestCase):
    def test_conversion_errors_name_the_argument(self):
        cases = [
            ((1, GLOBAL, [], 0), TypeError, "repo_root"),
            ((".", None, [], 0), TypeError, "global_fingerprint"),
            ((".", GLOBAL, "a.py", 0), TypeError, "targets"),
            ((".", GLOBAL, [("a.py",)], 0), ValueError, "targets"),
            ((".", GLOBAL, [("a.py", 1)], 0), TypeError, "targets"),
            ((".", GLOBAL, [["a.py", None]], 0), TypeError, "targets"),
            ((".", GLOBAL, [], -1), OverflowError, "maximum_decoded_bytes"),
            ((".", GLOBAL, [], 2**64), OverflowError, "maximum_decoded_bytes"),
        ]
        for arguments, error, name in cases:
            with self.subTest(arguments=arguments):
                with self.assertRaises(error) as raised:
                    native.cache_replay_generation(*arguments)
                self.assertIn(f"while processing '{name}'", raised.exception.__notes__)
        with self.assertRaises(ValueError) as raised:
            native.cache_replay_generation(".", GLOBAL, [("a.py", None, 1)], 0)
        self.assertEqual(str(raised.exception), "expected tuple of length 2, but got tuple of "
                                                "length 3")

    def test_keywords_and_path_like_roots(self):
        import pathlib
        with tempfile.TemporaryDirectory() as repo:
            builder = GenerationBuilder()
            builder.add("a.py", sha256(b""), [observation("a.py", "exists", "a.py", False)])
            builder.write(repo)
            answer = native.cache_replay_generation(
                maximum_decoded_bytes=NO_LIMIT, targets=builder.targets(),
                global_fingerprint=GLOBAL, repo_root=pathlib.Path(repo))
            self.assertEqual(answer[0][0], ["a.py"])


if __name__ == "__main__":
    unittest.main()
