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
import tokenize
import unittest

import tovra._native as native
from front_end.check import (NOT_PARSED, Ownership, Project, answer_batch, check, owned_codes,
                             plan_batch, walk_and_hash)
from front_end.sources import SourceNotDecoded, read_source, read_sources
from generated_project import GeneratedProject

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
                         ["walk and hash", "select", "plan owners", "replay"])

    def test_batch_evaluates_alike_twice_and_from_two_threads(self):
        # Every code of the catalogue, the framework pack's included.
        project = Project(self.root, PACKAGE, includes=["src/**"], framework_pack=True)
        paths = [path for path, _ in walk_and_hash(self.root)]
        sources, failures = read_sources(self.root, paths)
        self.assertEqual(failures, {})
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

    def test_edit_plans_the_edited_file_and_the_project_wide_owners(self):
        with tempfile.TemporaryDirectory(prefix="tovra-edit-") as folder:
            root = make_project(folder)
            project = Project(root, PACKAGE, includes=["src/**"])
            cold = check(project)
            edited = f"src/{PACKAGE}/charset.py"
            with open(os.path.join(root, edited), "a", encoding="utf-8") as stream:
                stream.write("\n\ndef is_ascii(text):\n    assert text\n    return text.isascii()\n")
            edit = check(project)
            # The owners of the codes that read every module are evaluated with the edited file.
            readers = Ownership(project, cold.targets).readers
            self.assertEqual(len(readers), 1)
            expected = sorted({edited, *readers})
            self.assertEqual((edit.mode, edit.evaluated), ("edit", expected))
            self.assertEqual(edit.reused, len(cold.targets) - len(expected))
            self.assertEqual(edit.published[:4], (len(expected), 0, False, False))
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
    """The loop reads sources as bytes decoded once: the text must be what Python reads of a
    source file (tokenize.open), coding declaration, byte-order mark and line ends included."""

    def test_text_equals_what_python_reads(self):
        cases = [b"x = 1\n", b"x = 1\r\ny = 2\r\n", b"x = 1\ry = 2\r", b"a\r\n\rb\n\r\n",
                 b"\xef\xbb\xbfs = '\xc3\xa9'\r\n", b"", b"#" * (3 << 20) + b"\r\n",
                 b"# -*- coding: latin-1 -*-\ns = '\xe9'\n",
                 b"#!/usr/bin/env python\n# vim: set fileencoding=cp1252 :\ns = '\x80'\n",
                 b"\xef\xbb\xbf# coding: utf-8\ns = 1\n", b"s = 1\n# coding: latin-1\nt = '\xc3\xa9'\n",
                 b"# the word coding, declaring nothing\ns = '\xc3\xa9'\n"]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "m.py")
            for data in cases:
                with self.subTest(data=data[:40]):
                    with open(path, "wb") as stream:
                        stream.write(data)
                    with tokenize.open(path) as stream:
                        expected = stream.read()
                    self.assertEqual(read_source(path), expected)

    def test_bytes_that_do_not_decode_are_located(self):
        cases = [(b"s = '\xff'\n", 1, 5), (b"x = 1\n\ny = '\xc3'\n", 3, 5),
                 (b"# coding: ascii\ns = '\xe9'\n", 2, 5), (b"# coding: nowhere\ns = 1\n", 1, 0),
                 (b"\xef\xbb\xbf# coding: latin-1\ns = 1\n", 1, 0)]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "m.py")
            for data, line, column in cases:
                with self.subTest(data=data):
                    with open(path, "wb") as stream:
                        stream.write(data)
                    # Python refuses the file too.
                    with self.assertRaises((SyntaxError, UnicodeDecodeError)):
                        with tokenize.open(path) as stream:
                            stream.read()
                    with self.assertRaises(SourceNotDecoded) as raised:
                        read_source(path)
                    self.assertEqual((raised.exception.line, raised.exception.column),
                                     (line, column))


def write_files(root, files):
    for path, data in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as stream:
            stream.write(data.encode() if isinstance(data, str) else data)


class ProjectShapesTest(unittest.TestCase):
    """Layouts and files that a real project holds: a package at the repository's top, files in
    another encoding, files that do not decode or do not parse."""

    def test_flat_layout_finds_what_the_src_layout_finds(self):
        with tempfile.TemporaryDirectory(prefix="tovra-layouts-") as folder:
            runs = {}
            for flat in (False, True):
                generated = GeneratedProject(os.path.join(folder, str(flat)), seed=3, flat=flat)
                project = Project(generated.root, "app", source_root="" if flat else "src")
                self.assertEqual(project.runtime_root, generated.runtime)
                runs[flat] = check(project)
            self.assertEqual(sorted(path.replace("src/", "", 1) for path in runs[False].targets),
                             sorted(runs[True].targets))
            # The runtime package's findings, paths written as the flat layout has them (the
            # tests' findings differ: they mirror another tree).
            found = [{path.replace("src/app", "app"):
                      [(f["code"], f["line"], f["column"], f["message"].replace("src/app", "app"))
                       for f in faults]
                      for path, faults in run.faults.items() if not path.startswith("tests/")}
                     for run in runs.values()]
            self.assertEqual(found[0], found[1])
            # The runtime package is seen as such: the rules of its scope report.
            self.assertIn("TFR309", runs[True].counts())

    def test_a_file_that_does_not_parse_is_reported_and_replays(self):
        with tempfile.TemporaryDirectory(prefix="tovra-unparsed-") as folder:
            root = os.path.join(folder, "project")
            broken = "src/app/broken.py"
            write_files(root, {"src/app/__init__.py": "", "src/app/fine.py": "X = 1\n",
                               broken: "def f(:\n    pass\n"})
            project = Project(root, "app", includes=["src/**"])
            cold = check(project)
            self.assertEqual(cold.published[:4], (3, 0, False, False))
            [fault] = cold.faults[broken]
            self.assertEqual((fault["code"], fault["line"]), (NOT_PARSED, 1))
            self.assertIn(f"{broken}:1:", cold.output)
            self.assertEqual(cold.exit_code, 1)
            again = check(project)
            self.assertTrue(again.replayed)
            self.assertEqual(again.output, cold.output)
            write_files(root, {broken: "def f():\n    pass\n"})
            fixed = check(project)
            self.assertIn(broken, fixed.evaluated)
            self.assertNotIn(NOT_PARSED, fixed.counts())

    def test_sources_in_other_encodings_and_undecodable_bytes(self):
        with tempfile.TemporaryDirectory(prefix="tovra-encodings-") as folder:
            root = os.path.join(folder, "project")
            latin, undecodable = "src/app/latin.py", "src/app/undecodable.py"
            write_files(root, {
                "src/app/__init__.py": "",
                latin: "# -*- coding: latin-1 -*-\n\"\"\"Caf\xe9.\"\"\"\n\n\ndef r\xe9sum\xe9(x):\n"
                       "    return x\n".encode("latin-1"),
                undecodable: b"NAME = '\xff'\n\n\ndef load(x):\n    return x\n"})
            project = Project(root, "app", includes=["src/**"])
            run = check(project)
            self.assertEqual(run.evaluated, sorted([latin, undecodable, "src/app/__init__.py"]))
            self.assertNotIn(NOT_PARSED, {fault["code"] for fault in run.faults[latin]})
            # Its function is seen, by its decoded name: it has no annotations.
            self.assertIn("r\xe9sum\xe9", "".join(fault["message"] for fault in run.faults[latin]))
            [fault] = run.faults[undecodable]
            self.assertEqual((fault["code"], fault["line"], fault["column"]), (NOT_PARSED, 1, 8))
            self.assertTrue(check(project).replayed)


if __name__ == "__main__":
    unittest.main()
