"""memory_sync end to end: how sources are classified against the stored index, when the index
is published again, and the errors."""

import os
import pathlib
import shutil
import sqlite3
import tempfile
import unittest

import tovra._native as native

from index_files import snapshot

T1 = ".ai/tasks/in-progress/20240101T000000_000000Z__FEAT-add-index.md"
T2 = ".ai/tasks/completed/20240101T000001_000000Z__CHORE-setup.md"
NOTE = ".ai/knowledge/repo/notes/20240101T000002_000000Z__NOTE-index.md"
BUNDLE = ".ai/knowledge/repo/skills/deploy"
SKILL = BUNDLE + "/SKILL.md"
RUN = BUNDLE + "/scripts/run.sh"
README = BUNDLE + "/README.txt"

BASE = {
    T1: "# Add the index\n\nWhy.\n\n- [ ] depends-on: [[task:20240101T000001_000000Z]]\n",
    T2: "# Setup\n\nDone.\n",
    NOTE: "# Index notes\n\nSee [[task:20240101T000000_000000Z]].\n",
    SKILL: "# Deploy\n\nRun the script.\n",
    RUN: "#!/bin/sh\necho run\n",
    README: "support\n",
}
SOURCES = len(BASE)  # four documents and two skill files


def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)


def move(root, source, destination):
    os.makedirs(os.path.dirname(os.path.join(root, destination)), exist_ok=True)
    os.rename(os.path.join(root, source), os.path.join(root, destination))


def edit(root, relative):
    with open(os.path.join(root, relative), "a", encoding="utf-8") as handle:
        handle.write("\nEdited.\n")


def stored_counts(database):
    with sqlite3.connect(database) as connection:
        return tuple(connection.execute(f"SELECT count(*) FROM {table}").fetchone()[0]
                     for table in ("documents", "sections", "links"))


# Changes made after a first synchronisation, with the counters the next one reports:
# (added, changed, moved, removed, unchanged).
def _retime(root):
    os.utime(os.path.join(root, NOTE), ns=(10**18, 10**18))


CHANGES = [
    ("nothing", lambda r: None, (0, 0, 0, 0, 6)),
    ("a touched file", _retime, (0, 0, 0, 0, 6)),
    ("a task to another lifecycle", lambda r: move(r, T1, T1.replace("in-progress", "completed")),
     (0, 0, 1, 0, 5)),
    ("a task edited and moved", lambda r: (edit(r, T1), move(r, T1, T1.replace(
        "in-progress", "cancelled"))), (0, 1, 0, 0, 5)),
    ("an edited note", lambda r: edit(r, NOTE), (0, 1, 0, 0, 5)),
    ("a new identity", lambda r: move(r, NOTE, NOTE.replace("000002_", "000009_")),
     (1, 0, 0, 1, 5)),
    ("a new slug", lambda r: move(r, NOTE, NOTE.replace("NOTE-index", "NOTE-renamed")),
     (0, 0, 1, 0, 5)),
    ("a removed task", lambda r: os.remove(os.path.join(r, T2)), (0, 0, 0, 1, 5)),
    ("a new note", lambda r: write(r, NOTE.replace("000002_", "000003_"), "# More\n"),
     (1, 0, 0, 0, 6)),
    ("a support file renamed in its bundle", lambda r: move(r, RUN, BUNDLE + "/bin/run.sh"),
     (0, 0, 1, 0, 5)),
    ("a support file renamed and edited", lambda r: (move(r, RUN, BUNDLE + "/bin/run.sh"),
                                                     edit(r, BUNDLE + "/bin/run.sh")),
     (1, 0, 0, 1, 5)),
    ("two copies of a vanished support file", lambda r: (
        write(r, BUNDLE + "/a.sh", BASE[RUN]), write(r, BUNDLE + "/b.sh", BASE[RUN]),
        os.remove(os.path.join(r, RUN))), (1, 0, 1, 0, 5)),
    ("an edited support file", lambda r: edit(r, README), (0, 1, 0, 0, 5)),
    ("a whole bundle renamed", lambda r: move(r, BUNDLE, BUNDLE.replace("deploy", "ship")),
     (3, 0, 0, 3, 3)),
]


class SyncTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.folder.name, "repo")
        os.makedirs(self.root)
        self.database = os.path.join(self.folder.name, "index", "memory.db")

    def tearDown(self):
        self.folder.cleanup()

    def memory(self):
        for relative, text in BASE.items():
            write(self.root, relative, text)

    def assertSynced(self, summary, counters, rebuilt):
        self.assertIsInstance(summary, tuple)
        self.assertEqual(len(summary), 10)
        self.assertEqual(summary[:5], counters)
        self.assertIs(summary[5], rebuilt)
        self.assertIs(summary[6], any(counters[:4]))
        self.assertEqual(summary[7:], stored_counts(self.database))
        # The index is then current: the next call finds nothing to do.
        again = native.memory_sync(self.root, self.database)
        self.assertEqual(again[:7], (0, 0, 0, 0, sum(counters) - counters[3], False, False))
        self.assertEqual(again[7:], summary[7:])

    def test_first_synchronisations(self):
        summary = native.memory_sync(self.root, self.database)
        self.assertEqual(summary, (0, 0, 0, 0, 0, True, False, 0, 0, 0))
        self.memory()
        os.remove(self.database)
        summary = native.memory_sync(self.root, self.database)
        self.assertSynced(summary, (SOURCES, 0, 0, 0, 0), True)
        self.assertEqual(summary[7], 4)
        rebuilt = os.path.join(self.folder.name, "rebuilt.db")
        counts = native.memory_rebuild(self.root, rebuilt)
        self.assertEqual(summary[7:], (counts[0], counts[1], counts[3]))

    def test_classification_of_changes(self):
        for name, change, counters in CHANGES:
            with self.subTest(change=name):
                shutil.rmtree(self.root)
                self.memory()
                native.memory_rebuild(self.root, self.database)
                before = snapshot(self.database)
                change(self.root)
                summary = native.memory_sync(self.root, self.database)
                publishes = any(counters[:4])
                self.assertSynced(summary, counters, publishes)
                if not publishes:
                    self.assertEqual(snapshot(self.database), before)

    def test_stale_indexes_are_published_again(self):
        def old_version(connection):
            connection.execute("UPDATE meta SET schema_version = 2")

        def without_view(connection):
            connection.execute("DROP VIEW broken_links")

        for damage in (old_version, without_view):
            with self.subTest(damage=damage.__name__):
                shutil.rmtree(self.root, ignore_errors=True)
                self.memory()
                native.memory_rebuild(self.root, self.database)
                with sqlite3.connect(self.database) as connection:
                    damage(connection)
                self.assertSynced(native.memory_sync(self.root, self.database),
                                  (0, 0, 0, 0, SOURCES), True)

    def test_unreadable_indexes_count_every_source_as_added(self):
        def damaged():
            with open(self.database, "r+b") as handle:
                handle.seek(16)
                handle.write(b"not a database at all" * 100)

        def without_documents():
            with sqlite3.connect(self.database) as connection:
                connection.execute("DROP VIEW IF EXISTS broken_links")
                connection.execute("ALTER TABLE documents RENAME TO old_documents")

        def blob_hash():
            with sqlite3.connect(self.database) as connection:
                connection.execute("UPDATE skill_files SET content_sha256 = x'00'")

        self.memory()
        for damage in (damaged, without_documents, blob_hash):
            with self.subTest(damage=damage.__name__):
                native.memory_rebuild(self.root, self.database)
                damage()
                self.assertSynced(native.memory_sync(self.root, self.database),
                                  (SOURCES, 0, 0, 0, 0), True)

    def test_a_directory_at_the_database_path_is_no_index(self):
        self.memory()
        os.makedirs(os.path.join(self.database, "inside"))
        with self.assertRaises(RuntimeError) as raised:
            native.memory_sync(self.root, self.database)
        self.assertTrue(str(raised.exception).startswith(f"publish memory index {self.database}: "))

    def test_a_failing_publication_is_the_error(self):
        self.memory()
        blocker = os.path.join(self.folder.name, "file")
        write(self.folder.name, "file", "x")
        database = os.path.join(blocker, "memory.db")
        with self.assertRaises(RuntimeError) as raised:
            native.memory_sync(self.root, database)
        self.assertEqual(str(raised.exception),
                         f"create database directory {blocker}: Not a directory")
        os.makedirs(os.path.dirname(self.database))
        # A database without the index's metadata is someone else's: it is not replaced.
        for foreign in ("records", "index"):
            with self.subTest(foreign=foreign):
                if foreign == "index":
                    native.memory_rebuild(self.root, self.database)
                with sqlite3.connect(self.database) as connection:
                    connection.execute("DROP TABLE meta" if foreign == "index"
                                       else "CREATE TABLE records (value)")
                before = snapshot(self.database)
                with self.assertRaises(RuntimeError) as raised:
                    native.memory_sync(self.root, self.database)
                self.assertIn("refusing to replace an SQLite database", str(raised.exception))
                self.assertEqual(snapshot(self.database), before)
                os.remove(self.database)

    def test_arguments(self):
        self.memory()
        first = native.memory_sync(pathlib.Path(self.root), pathlib.Path(self.database))
        self.assertEqual(first[:6], (SOURCES, 0, 0, 0, 0, True))
        unchanged = native.memory_sync(self.root, self.database)
        self.assertEqual(native.memory_sync(database_path=self.database, repository_root=self.root),
                         unchanged)
        self.assertEqual(native.memory_sync(self.root, database_path=self.database), unchanged)
        with self.assertRaises(TypeError) as raised:
            native.memory_sync(self.root)
        self.assertEqual(str(raised.exception),
                         "memory_sync() missing 1 required positional argument: 'database_path'")
        with self.assertRaises(TypeError) as raised:
            native.memory_sync(self.root, b"memory.db")
        self.assertEqual(raised.exception.__notes__, ["while processing 'database_path'"])


if __name__ == "__main__":
    unittest.main()
