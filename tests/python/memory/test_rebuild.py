"""memory_rebuild and memory_check end to end: generated memory folders, published files, the
argument rules and the errors."""

import os
import pathlib
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest

import tovra._native as native

from memory_trees import write_memory

SUMMARY_QUERIES = [
    "SELECT count(*) FROM documents",
    "SELECT count(*) FROM sections",
    "SELECT count(*) FROM _list_items",
    "SELECT count(*) FROM links",
    "SELECT count(*) FROM tags",
    "SELECT count(*) FROM skill_files",
]

CLEAN_TASK = """# Add the index

Why we need it.

## Status

- [x] depends-on: [[task:20240101T000001_000000Z]]
- [ ] write the rows #index
"""

CLEAN_NOTE = """# Index notes

Plain notes with a [link](https://example.com).
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)


def clean_memory(root):
    write(os.path.join(root, ".ai/tasks/in-progress/20240101T000000_000000Z__FEAT-add-index.md"),
          CLEAN_TASK)
    write(os.path.join(root, ".ai/tasks/completed/20240101T000001_000000Z__CHORE-setup.md"),
          "# Setup\n\nDone.\n")
    write(os.path.join(root, ".ai/knowledge/repo/notes/20240101T000002_000000Z__NOTE-index.md"),
          CLEAN_NOTE)


def table_counts(database):
    with sqlite3.connect(database) as connection:
        return tuple(connection.execute(query).fetchone()[0] for query in SUMMARY_QUERIES)


def read(path):
    with open(path, "rb") as handle:
        return handle.read()


class MemoryTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.folder.name, "repo")
        os.makedirs(self.root)
        self.database = os.path.join(self.folder.name, "out", "memory.db")

    def tearDown(self):
        self.folder.cleanup()


class RebuildTest(MemoryTest):
    def test_the_summary_counts_the_published_rows(self):
        write_memory(self.root, 120, seed=3)
        summary = native.memory_rebuild(self.root, self.database)
        self.assertIsInstance(summary, tuple)
        self.assertEqual(len(summary), 9)
        self.assertTrue(all(type(value) is int for value in summary))
        self.assertEqual(summary[:6], table_counts(self.database))
        self.assertEqual(summary[0], 120)
        self.assertEqual(summary[5], 24)  # two support files for each of the 12 skills
        self.assertEqual(os.listdir(os.path.dirname(self.database)), ["memory.db"])
        with sqlite3.connect(self.database) as connection:
            self.assertEqual(connection.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
            self.assertEqual(connection.execute("SELECT * FROM meta").fetchall(), [(3, 1)])
        # A second rebuild gives the same counts and replaces the file.
        self.assertEqual(native.memory_rebuild(self.root, self.database), summary)

    def test_a_repository_without_memory(self):
        self.assertEqual(native.memory_rebuild(self.root, self.database), (0,) * 9)
        self.assertEqual(table_counts(self.database), (0,) * 6)

    def test_paths_and_keywords(self):
        clean_memory(self.root)
        expected = native.memory_rebuild(self.root, self.database)
        self.assertEqual(native.memory_rebuild(pathlib.Path(self.root),
                                               pathlib.Path(self.database)), expected)
        self.assertEqual(native.memory_rebuild(database_path=self.database,
                                               repository_root=self.root), expected)
        bare = os.path.join(self.folder.name, "bare")
        os.makedirs(bare)
        previous = os.getcwd()
        os.chdir(bare)
        try:
            native.memory_rebuild(self.root, "here.db")
        finally:
            os.chdir(previous)
        self.assertEqual(os.listdir(bare), ["here.db"])

    def test_argument_errors(self):
        cases = [
            ((self.root, b"memory.db"), TypeError, "database_path"),
            ((b"repo", self.database), TypeError, "repository_root"),
            ((None, self.database), TypeError, "repository_root"),
            ((self.root, 3), TypeError, "database_path"),
            ((self.root, "bad\ud800"), UnicodeEncodeError, "database_path"),
        ]
        for arguments, error, parameter in cases:
            with self.subTest(arguments=arguments):
                with self.assertRaises(error) as raised:
                    native.memory_rebuild(*arguments)
                self.assertEqual(raised.exception.__notes__, [f"while processing '{parameter}'"])
        with self.assertRaises(TypeError) as raised:
            native.memory_rebuild(self.root)
        self.assertEqual(str(raised.exception),
                         "memory_rebuild() missing 1 required positional argument: "
                         "'database_path'")
        self.assertFalse(os.path.exists(os.path.dirname(self.database)))

    def test_engine_errors(self):
        for path in ("", "/", os.path.join(self.folder.name, "folder") + "/"):
            with self.subTest(path=path):
                with self.assertRaises(RuntimeError) as raised:
                    native.memory_rebuild(self.root, path)
                self.assertEqual(raised.exception.args,
                                 (f"database path has no file name: {path}",))
        os.makedirs(os.path.join(self.database, "inside"))
        with self.assertRaises(RuntimeError) as raised:
            native.memory_rebuild(self.root, self.database)
        self.assertTrue(str(raised.exception).startswith(f"publish memory index {self.database}: "))
        self.assertEqual(sorted(os.listdir(os.path.dirname(self.database))), ["memory.db"])

    def test_a_foreign_database_is_not_replaced(self):
        os.makedirs(os.path.dirname(self.database))
        with sqlite3.connect(self.database) as connection:
            connection.execute("CREATE TABLE records (value)")
        before = read(self.database)
        with self.assertRaises(RuntimeError) as raised:
            native.memory_rebuild(self.root, self.database)
        self.assertEqual(str(raised.exception),
                         f"publish memory index {self.database}: refusing to replace an SQLite "
                         "database that is not a memory index")
        self.assertEqual(read(self.database), before)
        self.assertEqual(os.listdir(os.path.dirname(self.database)), ["memory.db"])

    def test_other_threads_run_while_the_index_is_built(self):
        write_memory(self.root, 400, seed=5)
        ticks = 0
        done = threading.Event()

        def rebuild():
            native.memory_rebuild(self.root, self.database)
            done.set()

        worker = threading.Thread(target=rebuild)
        started = time.perf_counter()
        worker.start()
        while not done.is_set():
            ticks += 1
            time.sleep(0.001)
        worker.join()
        if time.perf_counter() - started > 0.05:
            self.assertGreater(ticks, 5)


    def test_every_record_says_how_git_sees_it(self):
        # Enough documents for several batches, and skill support files; each file is tracked,
        # ignored by the repository's .gitignore, ignored by the local exclude file or untracked,
        # in turn along the sorted paths.
        write_memory(self.root, 90, seed=7)
        environment = dict(os.environ, HOME=os.path.join(self.folder.name, "home"),
                           GIT_CONFIG_NOSYSTEM="1", GIT_CEILING_DIRECTORIES=self.folder.name)
        subprocess.run(["git", "init", "-q", self.root], check=True, env=environment)
        paths = sorted(os.path.relpath(os.path.join(folder, name), self.root)
                       for folder, _, names in os.walk(os.path.join(self.root, ".ai"))
                       for name in names)
        states = ["tracked", "ignored-repository", "ignored-local", "untracked"]
        expected = {path: states[i % 4] for i, path in enumerate(paths)}
        chosen = {state: [path for path in paths if expected[path] == state] for state in states}
        write(os.path.join(self.root, ".gitignore"),
              "".join(f"/{path}\n" for path in chosen["ignored-repository"]))
        write(os.path.join(self.root, ".git", "info", "exclude"),
              "".join(f"/{path}\n" for path in chosen["ignored-local"]))
        subprocess.run(["git", "add", "--", *chosen["tracked"]], cwd=self.root, check=True,
                       env=environment)
        summary = native.memory_rebuild(self.root, self.database)
        self.assertEqual(summary[0] + summary[5], len(paths))
        with sqlite3.connect(self.database) as connection:
            stored = dict(connection.execute(
                "SELECT repository_relative_path, git_tracking FROM documents UNION ALL "
                "SELECT repository_relative_path, git_tracking FROM skill_files"))
        self.assertEqual(stored, expected)


class CheckTest(MemoryTest):
    def test_a_memory_with_problems_is_reported_and_not_published(self):
        clean_memory(self.root)
        write(os.path.join(self.root, ".ai/knowledge/repo/notes/misnamed.md"), "# Misnamed\n")
        diagnostics, summary = native.memory_check(self.root, self.database)
        self.assertIsNone(summary)
        self.assertIsInstance(diagnostics, tuple)
        self.assertIn(("MEM001", ".ai/knowledge/repo/notes/misnamed.md", None, None,
                       "invalid canonical Note filename",
                       "Rename the document to the canonical timestamp, artifact prefix, and "
                       "kebab-case grammar."), diagnostics)
        self.assertEqual(os.listdir(os.path.dirname(self.database)), [])

        # An existing index keeps its bytes and its modification time.
        write(self.database, "previous index")
        stamp = os.stat(self.database).st_mtime_ns
        self.assertIsNone(native.memory_check(self.root, self.database)[1])
        self.assertEqual(read(self.database), b"previous index")
        self.assertEqual(os.stat(self.database).st_mtime_ns, stamp)
        self.assertEqual(os.listdir(os.path.dirname(self.database)), ["memory.db"])

    def test_a_clean_memory_is_published(self):
        clean_memory(self.root)
        diagnostics, summary = native.memory_check(self.root, self.database)
        self.assertEqual(diagnostics, ())
        self.assertEqual(summary, native.memory_rebuild(self.root, self.database + "2"))
        self.assertEqual(summary[:6], table_counts(self.database))

    def test_problems_of_each_source_with_their_rows(self):
        clean_memory(self.root)
        notes = os.path.join(self.root, ".ai/knowledge/repo/notes")
        write(os.path.join(notes, "20240101T000003_000000Z__NOTE-two-titles.md"),
              "# One\n\ntext\n\n# Two\n")
        write(os.path.join(notes, "20240101T000004_000000Z__NOTE-broken.md"),
              "# Broken\n\nText.\n\n- see [[nowhere]]\n")
        write(os.path.join(notes, "NOTE-misnamed.md"), "# Misnamed\n")
        diagnostics, summary = native.memory_check(self.root, self.database)
        self.assertIsNone(summary)
        by_code = {d[0]: d for d in diagnostics}
        self.assertEqual(sorted(by_code), ["MEM001", "MEM003", "MEM004"])
        self.assertEqual(by_code["MEM003"][1:4],
                         (".ai/knowledge/repo/notes/20240101T000003_000000Z__NOTE-two-titles.md",
                          1, 0))
        self.assertEqual(by_code["MEM003"][5], "Keep one level-one title and convert later "
                                               "headings to subordinate levels.")
        self.assertEqual(by_code["MEM004"][1:4],
                         (".ai/knowledge/repo/notes/20240101T000004_000000Z__NOTE-broken.md", 5, 0))

        summary = native.memory_rebuild(self.root, self.database)
        self.assertEqual(summary[6:], (1, 1, 1))
        with sqlite3.connect(self.database) as connection:
            self.assertEqual(connection.execute(
                "SELECT parse_status, diagnostic_count, raw_markdown, plain_text, title "
                "FROM documents WHERE slug = 'two-titles'").fetchall(),
                [("invalid", 1, None, None, None)])
            self.assertEqual(connection.execute(
                "SELECT count(*) FROM sections JOIN documents ON identity = document_identity "
                "WHERE slug = 'two-titles'").fetchone(), (0,))
            self.assertEqual(connection.execute(
                "SELECT target, resolution_status FROM broken_links").fetchall(),
                [("nowhere", "unresolved")])

    def test_diagnostic_tuples(self):
        write_memory(self.root, 60, seed=1)
        diagnostics, _ = native.memory_check(self.root, self.database)
        for diagnostic in diagnostics:
            code, path, line, column, message, remediation = diagnostic
            self.assertRegex(code, r"^MEM00[1-9]$")
            self.assertIsInstance(path, str)
            self.assertEqual(line is None, column is None)
            if column is not None:
                self.assertEqual(column, 0)
            self.assertIsInstance(message, str)
            self.assertIsInstance(remediation, str)
        keys = [(d[1], -1 if d[2] is None else d[2], d[0], d[4]) for d in diagnostics]
        self.assertEqual(keys, sorted(keys, key=lambda k: (k[0].encode(), k[1], k[2], k[3])))


if __name__ == "__main__":
    unittest.main()
