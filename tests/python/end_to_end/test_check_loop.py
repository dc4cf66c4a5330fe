"""The front end's whole check loop on a real package tree: a standard-library package copied
into a temporary project (src/<package>), with the sample project's markdown memory beside it.

Checked: a batch evaluates to the same findings a second time and from two threads at once; the
published generation replays; an edit plans the evaluation of the edited file alone; and nothing
is written outside the project's .tovra/ folder, the memory index included."""

import email
import hashlib
import os
import pathlib
import shutil
import tempfile
import threading
import unittest

import tovra._native as native
from front_end.check import (Project, answer_batch, check, owned_codes, plan_batch,
                             read_source, read_sources, walk_and_hash)

PACKAGE = "email"
SAMPLE_MEMORY = pathlib.Path(__file__).resolve().parents[3] / "demo" / "sample_project" / ".ai"


def make_project(folder):
    """The package below folder/project/src, the sample memory in .ai; returns the root."""
    root = os.path.join(folder, "project")
    shutil.copytree(os.path.dirname(email.__file__), os.path.join(root, "src", PACKAGE),
                    ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copytree(SAMPLE_MEMORY, os.path.join(root, ".ai"))
    return root


def tree_state(folder):
    """Every file below the folder with its size, modification time and digest."""
    state = {}
    for directory, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(directory, name)
            with open(path, "rb") as stream:
                digest = hashlib.sha256(stream.read()).hexdigest()
            info = os.stat(path)
            state[os.path.relpath(path, folder)] = (info.st_size, info.st_mtime_ns, digest)
    return state


class CheckLoopTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tovra-end-to-end-")
        cls.root = make_project(cls.folder)
        cls.before = tree_state(cls.folder)
        cls.project = Project(cls.root, PACKAGE, includes=["src/**"])
        cls.first = check(cls.project)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_cold_check_evaluates_and_publishes_every_file(self):
        self.assertEqual(self.first.mode, "cold")
        self.assertEqual(self.first.evaluated, self.first.targets)
        self.assertGreater(len(self.first.targets), 20)
        published, skipped, not_applied, rejected, index = self.first.published
        self.assertEqual((published, skipped, not_applied, rejected),
                         (len(self.first.targets), 0, False, False))
        self.assertIsNotNone(index)
        self.assertTrue(self.first.stored)
        self.assertTrue(any(self.first.faults.values()))

    def test_published_generation_replays_its_output(self):
        again = check(self.project)
        self.assertTrue(again.replayed)
        self.assertEqual(again.output, self.first.output)
        self.assertEqual(again.exit_code, self.first.exit_code)
        self.assertEqual([name for name, _ in again.stages],
                         ["walk and hash", "select", "replay"])

    def test_batch_evaluates_alike_twice_and_from_two_threads(self):
        # Every code of the catalogue, the framework pack's included.
        project = Project(self.root, PACKAGE, includes=["src/**"], framework_pack=True)
        paths = [path for path, _ in walk_and_hash(self.root)]
        sources = read_sources(self.root, paths)
        batch, questions, unparsed = plan_batch(project, sources, owned_codes(project, paths),
                                                paths)
        self.assertEqual(unparsed, [])
        answers = [answer for answer, _ in
                   answer_batch(project, batch, paths, questions, paths)]
        first = native.evaluate_native_execution_batch(batch, answers)
        self.assertEqual(len(first), len(paths))
        self.assertTrue(any(first))
        self.assertEqual(native.evaluate_native_execution_batch(batch, answers), first)
        results = [None, None]

        def evaluate(slot):
            results[slot] = native.evaluate_native_execution_batch(batch, answers)

        threads = [threading.Thread(target=evaluate, args=(slot,)) for slot in (0, 1)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(results, [first, first])
        replanned, _, _ = plan_batch(project, sources, owned_codes(project, paths), paths)
        self.assertEqual(native.evaluate_native_execution_batch(replanned, answers), first)

    def test_edit_plans_the_edited_file_alone(self):
        with tempfile.TemporaryDirectory(prefix="tovra-edit-") as folder:
            root = make_project(folder)
            project = Project(root, PACKAGE, includes=["src/**"])
            cold = check(project)
            edited = f"src/{PACKAGE}/charset.py"
            with open(os.path.join(root, edited), "a", encoding="utf-8") as stream:
                stream.write("\n\ndef is_ascii(text):\n    assert text\n    return text.isascii()\n")
            edit = check(project)
            self.assertEqual((edit.mode, edit.evaluated), ("edit", [edited]))
            self.assertEqual(edit.reused, len(cold.targets) - 1)
            self.assertEqual(edit.published[:4], (1, 0, False, False))
            new = {(fault["code"], fault["line"]) for fault in edit.faults[edited]}
            old = {(fault["code"], fault["line"]) for fault in cold.faults[edited]}
            self.assertTrue({code for code, _ in new - old} >= {"TFA001", "TFA002", "TFH004"})
            for path in cold.targets:
                if path != edited:
                    self.assertEqual(edit.faults.get(path, []), cold.faults.get(path, []), path)
            replay = check(project)
            self.assertTrue(replay.replayed)
            self.assertEqual(replay.output, edit.output)

    def test_nothing_is_written_outside_the_cache_folder_and_the_memory_index(self):
        database = os.path.join(self.root, ".tovra", "memory.sqlite")
        native.memory_sync(self.root, database)
        _, _, rows, _ = native.memory_query(
            database, "SELECT identity FROM memory.current_tasks ORDER BY identity", 10)
        self.assertEqual(len(rows), 2)
        check(self.project)
        after = tree_state(self.folder)
        changed = {path for path in set(after) | set(self.before)
                   if after.get(path) != self.before.get(path)}
        cache = os.path.join("project", ".tovra") + os.sep
        self.assertTrue(changed)
        self.assertEqual({path for path in changed if not path.startswith(cache)}, set())
        self.assertIn(os.path.join("project", ".tovra", "cache", "v4.db"), changed)


class ReadSourceTest(unittest.TestCase):
    """The loop reads sources as bytes decoded once: the text must be what a text file opened as
    UTF-8 reads, line ends included."""

    def test_text_equals_a_utf8_text_file(self):
        cases = [b"x = 1\n", b"x = 1\r\ny = 2\r\n", b"x = 1\ry = 2\r", b"a\r\n\rb\n\r\n",
                 b"\xef\xbb\xbfs = '\xc3\xa9'\r\n", b"", b"#" * (3 << 20) + b"\r\n"]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "m.py")
            for data in cases:
                with self.subTest(data=data[:20]):
                    with open(path, "wb") as stream:
                        stream.write(data)
                    with open(path, encoding="utf-8") as stream:
                        expected = stream.read()
                    self.assertEqual(read_source(path), expected)
            with open(path, "wb") as stream:
                stream.write(b"s = '\xff'\n")
            with self.assertRaises(UnicodeDecodeError):
                read_source(path)


if __name__ == "__main__":
    unittest.main()
