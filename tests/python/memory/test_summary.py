"""memory_summary: the counts of a memory folder made without an index."""

import os
import pathlib
import tempfile
import unittest

import tovra._native as native

from memory_trees import write_memory

TASK = ".ai/tasks/in-progress/20240101T000000_000000Z__FEAT-add-index.md"
NOTE = ".ai/knowledge/repo/notes/20240101T000002_000000Z__NOTE-index.md"

SECTIONS = "\n## Status\n\n- [ ] write the rows #index\n- see [[missing]]\n\n## Notes\n\nText.\n"

# (what the folder holds, {repository path: text}, expected summary)
CASES = [
    ("no memory folder", None, (0,) * 9),
    ("an empty memory folder", {}, (0,) * 9),
    ("a preamble with text", {TASK: "# Add the index\n\nWhy.\n" + SECTIONS},
     (1, 3, 2, 1, 1, 0, 0, 0, 1)),
    ("an empty preamble", {TASK: "# Add the index\n" + SECTIONS}, (1, 2, 2, 1, 1, 0, 0, 0, 1)),
    ("a preamble of white space", {TASK: "# Add the index\n\n \u00a0\u2003\n" + SECTIONS},
     (1, 2, 2, 1, 1, 0, 0, 0, 1)),
    ("two level-1 headings", {TASK: "# One\n\n- a #tag [[x]]\n\n# Two\n" + SECTIONS},
     (1, 0, 0, 0, 0, 0, 0, 1, 0)),
]


def write_files(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as handle:
            handle.write(text)


class SummaryTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.folder.name, "repo")
        os.makedirs(self.root)

    def tearDown(self):
        self.folder.cleanup()

    def test_counts_of_small_folders(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                if files is not None:
                    os.makedirs(os.path.join(root, ".ai"))
                    write_files(root, files)
                self.assertEqual(native.memory_summary(root), expected)

    def test_a_misnamed_file_is_a_source_diagnostic(self):
        write_files(self.root, {NOTE: "# Index notes\n\nPlain.\n",
                                ".ai/knowledge/repo/notes/loose notes.md": "# Loose\n"})
        summary = native.memory_summary(self.root)
        self.assertEqual(summary[0], 1)
        self.assertGreaterEqual(summary[6], 1)

    def test_the_summary_equals_the_rebuild_counts_and_touches_no_index(self):
        write_memory(self.root, 150, seed=11)
        database = os.path.join(self.folder.name, "memory.db")
        native.memory_rebuild(self.root, database)
        before = (pathlib.Path(database).read_bytes(), os.stat(database).st_mtime_ns)
        # The sources change after the rebuild: the index is now stale, and stays so.
        write_files(self.root, {NOTE: "# Index notes\n\nMore text. #late\n"})
        summary = native.memory_summary(pathlib.Path(self.root))
        self.assertEqual(len(summary), 9)
        self.assertTrue(all(type(value) is int for value in summary))
        self.assertEqual(before,
                         (pathlib.Path(database).read_bytes(), os.stat(database).st_mtime_ns))
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["memory.db", "repo"])
        other = os.path.join(self.folder.name, "fresh.db")
        self.assertEqual(native.memory_rebuild(self.root, other), summary)
        self.assertEqual(native.memory_summary(repository_root=self.root), summary)

    def test_argument_errors_name_the_parameter(self):
        for value, error in [(b"/tmp", TypeError), (None, TypeError), (3, TypeError)]:
            with self.subTest(value=value), self.assertRaises(error) as raised:
                native.memory_summary(value)
            self.assertEqual(raised.exception.__notes__, ["while processing 'repository_root'"])
        with self.assertRaises(TypeError):
            native.memory_summary()
        with self.assertRaises(TypeError):
            native.memory_summary(self.root, self.root)


if __name__ == "__main__":
    unittest.main()
