"""Reads of an index that someone writes in place: what a write-ahead log beside it holds is read,
and a rollback journal left by a writer that died mid-transaction makes the reads fail instead of
answering with rows that were never committed (memory_query, memory_overview, memory_graph and
the inspection of memory_sync)."""

import os
import sqlite3
import subprocess
import sys
import tempfile
import textwrap
import unittest

import tovra._native as native
from memory_trees import write_memory

# Copies one note under a new identity and title.
NEW_NOTE = (
    "INSERT INTO documents SELECT 'note:written-ahead', artifact_kind, task_category, lifecycle, "
    "archive_state, repository_relative_path || '.new', filesystem_path, basename, slug, "
    "creation_timestamp, content_sha256, byte_size, modified_at_ns, changed_at_ns, git_tracking, "
    "parse_status, diagnostic_count, raw_markdown, plain_text, 'Written ahead' FROM documents "
    "WHERE artifact_kind = 'note' ORDER BY identity LIMIT 1")

# Starts a transaction that rewrites every title, lets SQLite write the changed pages into the
# file, and dies before the commit: the rollback journal beside the file is hot.
DYING_WRITER = textwrap.dedent("""
    import os, sqlite3, sys
    connection = sqlite3.connect(sys.argv[1], isolation_level=None)
    connection.execute("PRAGMA cache_size = 2")
    connection.execute("BEGIN")
    connection.execute("UPDATE documents SET title = 'never committed', "
                       "raw_markdown = raw_markdown || zeroblob(2000)")
    os._exit(0)
""")

TITLES = "SELECT count(*), sum(title = 'never committed') FROM documents"


def request(selector):
    return (selector, "both", [], 1, 200, 500, True)


class JournalTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.root = os.path.join(folder.name, "repo")
        write_memory(self.root, 60, seed=4)
        self.index = os.path.join(folder.name, "index", "memory.db")
        native.memory_rebuild(self.root, self.index)
        self.documents = native.memory_overview(self.index)[10]

    def sidecars(self):
        folder = os.path.dirname(self.index)
        return sorted(name for name in os.listdir(folder) if name != "memory.db")

    def test_committed_rows_in_a_write_ahead_log_are_read(self):
        writer = sqlite3.connect(self.index, isolation_level=None)
        self.addCleanup(writer.close)
        writer.execute("PRAGMA journal_mode = WAL")
        writer.execute("PRAGMA wal_autocheckpoint = 0")
        writer.execute(NEW_NOTE)
        self.assertEqual(self.sidecars(), ["memory.db-shm", "memory.db-wal"])

        rows = native.memory_query(
            self.index, "SELECT identity, title FROM documents WHERE title = 'Written ahead'", 5)[2]
        self.assertEqual(rows, (("note:written-ahead", "Written ahead"),))
        self.assertEqual(native.memory_overview(self.index)[10], self.documents + 1)
        self.assertEqual(native.memory_graph(self.index, request("note:written-ahead"))[1],
                         ("note:written-ahead",))

        # Synchronisation sees the stored row that no source has, and republishes.
        synced = native.memory_sync(self.root, self.index)
        self.assertEqual(synced[3], 1)  # removed
        self.assertTrue(synced[5])  # rebuilt
        self.assertEqual(self.sidecars(), [])
        self.assertEqual(native.memory_overview(self.index)[10], self.documents)

    def test_a_hot_journal_fails_the_reads(self):
        subprocess.run([sys.executable, "-c", DYING_WRITER, self.index], check=True)
        self.assertEqual(self.sidecars(), ["memory.db-journal"])
        readonly = "attempt to write a readonly database"
        reads = [
            ("memory_query", lambda: native.memory_query(self.index, TITLES, 1)),
            ("memory_overview", lambda: native.memory_overview(self.index)),
            ("memory_graph", lambda: native.memory_graph(self.index, request("note"))),
        ]
        for name, read in reads:
            with self.subTest(read=name):
                with self.assertRaises(RuntimeError) as raised:
                    read()
                self.assertIn(readonly, str(raised.exception))

        # Synchronisation cannot read the stored index, so it publishes a fresh one, and the
        # journal of the replaced file goes with it.
        added, _, _, _, unchanged, rebuilt = native.memory_sync(self.root, self.index)[:6]
        self.assertGreaterEqual(added, self.documents)
        self.assertEqual((unchanged, rebuilt), (0, True))
        self.assertEqual(self.sidecars(), [])
        self.assertEqual(native.memory_query(self.index, TITLES, 1)[2], ((self.documents, 0),))


if __name__ == "__main__":
    unittest.main()
