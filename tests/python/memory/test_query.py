"""memory_query: argument conversion, the Python shape of values, refusals, the time limit, the
interpreter lock, and queries that meet a republication of the index."""

import os
import pathlib
import signal
import sqlite3
import subprocess
import sys
import tempfile
import textwrap
import threading
import time
import unittest
import unittest.mock

import tovra._native as native
from index_files import create_index, snapshot

DOCUMENTS = [{"identity": f"note:{number}", "title": f"Note {number}"} for number in range(5)]


class QueryTestCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.index = create_index(os.path.join(self.folder.name, "index.db"), DOCUMENTS)


class ArgumentTest(QueryTestCase):
    def test_arguments_convert_or_name_the_parameter(self):
        cases = [
            ((b"index.db", "SELECT 1", 1), TypeError, "database_path"),
            ((self.index, b"SELECT 1", 1), TypeError, "sql"),
            ((self.index, "SELECT '\ud800'", 1), UnicodeEncodeError, "sql"),
            ((self.index, "SELECT 1", -1), OverflowError, "limit"),
            ((self.index, "SELECT 1", 2 ** 64), OverflowError, "limit"),
            ((self.index, "SELECT 1", 1.0), TypeError, "limit"),
            ((self.index, "SELECT 1", "1"), TypeError, "limit"),
        ]
        for arguments, error, parameter in cases:
            with self.subTest(arguments=arguments):
                with self.assertRaises(error) as raised:
                    native.memory_query(*arguments)
                self.assertEqual(raised.exception.__notes__, [f"while processing '{parameter}'"])

    def test_paths_keywords_and_true_as_limit(self):
        expected = (("1",), ("Integer",), ((1,),), False)
        self.assertEqual(native.memory_query(pathlib.Path(self.index), "SELECT 1", True), expected)
        self.assertEqual(native.memory_query(limit=1, sql="SELECT 1", database_path=self.index),
                         expected)
        with self.assertRaisesRegex(TypeError, "missing 1 required positional argument: 'limit'"):
            native.memory_query(self.index, "SELECT 1")

    def test_the_engine_checks_the_limit(self):
        for limit in (0, 1001):
            with self.subTest(limit=limit):
                with self.assertRaises(RuntimeError) as raised:
                    native.memory_query(self.index, "SELECT 1", limit)
                self.assertEqual(raised.exception.args,
                                 (f"memory query limit {limit} is invalid; expected 1..=1000",))


class ValueTest(QueryTestCase):
    def test_values_arrive_as_python_values(self):
        columns, types, rows, truncated = native.memory_query(
            self.index,
            "SELECT 9223372036854775807 AS big, -9223372036854775808 AS small, x'00ff' AS b, "
            "x'' AS e, 0.1 AS r, 'caf\u00e9' AS t, NULL AS n",
            5)
        self.assertEqual(columns, ("big", "small", "b", "e", "r", "t", "n"))
        self.assertEqual(types, ("Integer", "Integer", "Blob", "Blob", "Real", "Text", "Null"))
        self.assertFalse(truncated)
        (row,) = rows
        self.assertEqual(row[:2], (2 ** 63 - 1, -2 ** 63))
        self.assertIs(type(row[0]), int)
        self.assertEqual(list(row[2].items()), [("$type", "blob"), ("hex", "00ff")])
        self.assertEqual(row[3], {"$type": "blob", "hex": ""})
        self.assertEqual(row[4:], (0.1, "caf\u00e9", None))

    def test_texts_that_are_not_utf8_arrive_with_replacements_counted_as_such(self):
        # A text of n bytes 0xff becomes n U+FFFD (3n bytes); the budget of 8388608 bytes counts
        # the column "t", its type (4) and the text kept plus 2.
        bad = "replace(printf('%.*c', {n}, 'x'), 'x', CAST(x'ff' AS TEXT))"
        _, types, rows, _ = native.memory_query(
            self.index, "SELECT CAST(x'ff61' AS TEXT) AS t, " + bad.format(n=2) + " AS u", 1)
        self.assertEqual(types, ("Text", "Text"))
        self.assertEqual(rows, (("\ufffda", "\ufffd\ufffd"),))
        (row,), = native.memory_query(self.index, f"SELECT {bad.format(n=2796200)} AS t", 1)[2:3]
        self.assertEqual(row, ("\ufffd" * 2796200,))
        for n in (2796201, 8388602):
            with self.subTest(n=n):
                with self.assertRaises(RuntimeError) as raised:
                    native.memory_query(self.index, f"SELECT {bad.format(n=n)} AS t", 1)
                self.assertEqual(raised.exception.args, (
                    f"memory query result is approximately {3 * n + 7} bytes; maximum is "
                    "8388608 bytes",))

    def test_integers_go_through_the_int_of_the_moment(self):
        class Marked(int):
            pass

        with unittest.mock.patch("builtins.int", Marked):
            _, _, rows, _ = native.memory_query(self.index, "SELECT 7, -9223372036854775808", 1)
        self.assertEqual(rows, ((7, -2 ** 63),))
        self.assertEqual([type(value) for value in rows[0]], [Marked, Marked])

    def test_rows_columns_and_truncation(self):
        cases = [
            ("SELECT identity FROM documents ORDER BY identity", 5, 5, False),
            ("SELECT identity FROM documents ORDER BY identity", 4, 4, True),
            ("SELECT identity FROM memory.documents WHERE 0", 3, 0, False),
        ]
        for sql, limit, count, truncated in cases:
            with self.subTest(sql=sql, limit=limit):
                columns, types, rows, was_truncated = native.memory_query(self.index, sql, limit)
                self.assertEqual(columns, ("identity",))
                self.assertEqual(types, ("Text",) if count else ("Null",))
                self.assertIsInstance(rows, tuple)
                self.assertEqual(rows, tuple((f"note:{n}",) for n in range(count)))
                self.assertIs(was_truncated, truncated)


class RefusalTest(QueryTestCase):
    def test_refusals_raise_runtime_error_and_leave_the_files_alone(self):
        missing = os.path.join(self.folder.name, "missing.db")
        cases = [
            (self.index, "DELETE FROM documents",
             'prepare read-only memory query: near "DELETE": syntax error'),
            (self.index, "SELECT * FROM documents) AS x; DELETE FROM documents; SELECT (1",
             'prepare read-only memory query: near ")": syntax error'),
            (self.index, "SELECT * FROM documents) AS x --",
             'prepare read-only memory query: near ")": syntax error'),
            (self.index, "SELECT :name",
             "execute read-only memory query: Wrong number of parameters passed to query. "
             "Got 0, needed 1"),
            (self.index, " ;", "memory query is empty"),
            (self.index, "SELECT 1" + " " * 65529, "memory query is 65537 bytes; maximum is 65536 bytes"),
            (self.index, "SELECT " + ", ".join(["1"] * 257),
             "memory query returned 257 columns; maximum is 256"),
            (missing, "SELECT 1", f"memory index database does not exist: {missing}"),
            (self.folder.name, "SELECT 1",
             f"memory index database does not exist: {self.folder.name}"),
        ]
        for path, sql, message in cases:
            with self.subTest(sql=sql[:40], path=path):
                before = snapshot(path if os.path.isfile(path) else self.index)
                with self.assertRaises(RuntimeError) as raised:
                    native.memory_query(path, sql, 10)
                self.assertEqual(raised.exception.args, (message,))
                self.assertEqual(snapshot(path if os.path.isfile(path) else self.index), before)

    def test_a_query_without_end_is_interrupted(self):
        endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c"
        started = time.monotonic()
        with self.assertRaises(RuntimeError) as raised:
            native.memory_query(self.index, endless, 1)
        self.assertEqual(raised.exception.args, ("read memory query row: interrupted",))
        self.assertLess(time.monotonic() - started, 30)


ENDLESS = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c"


def endless_index(path):
    """An index whose `documents` became an endless recursive view: every read of it runs on."""
    create_index(path, DOCUMENTS)
    connection = sqlite3.connect(path)
    try:
        views = [row[0] for row in connection.execute(
            "SELECT name FROM sqlite_schema WHERE type = 'view'")]
        for view in views:
            connection.execute(f"DROP VIEW {view}")
        connection.executescript(
            "ALTER TABLE documents RENAME TO stored_documents; CREATE VIEW documents AS "
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
            "SELECT x AS identity, 'note' AS artifact_kind, 'active' AS archive_state, "
            "NULL AS lifecycle, '' AS repository_relative_path, '' AS basename, '' AS slug, "
            "NULL AS title, '' AS content_sha256 FROM c;")
    finally:
        connection.close()
    return path


class InterruptTest(QueryTestCase):
    def test_ctrl_c_ends_a_long_read_promptly(self):
        endless = endless_index(os.path.join(self.folder.name, "endless.db"))
        root = os.path.join(self.folder.name, "repo")
        os.makedirs(root)
        reads = [
            ("memory_query", lambda: native.memory_query(self.index, ENDLESS, 1)),
            ("memory_overview", lambda: native.memory_overview(endless)),
            ("memory_graph",
             lambda: native.memory_graph(endless, ("1", "both", [], 1, 10, 10, True))),
            ("memory_sync", lambda: native.memory_sync(root, endless)),
        ]
        previous = signal.signal(signal.SIGINT, signal.default_int_handler)
        self.addCleanup(signal.signal, signal.SIGINT, previous)
        for name, read in reads:
            with self.subTest(read=name):
                before = snapshot(endless)
                timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
                started = time.monotonic()
                try:
                    with self.assertRaises(KeyboardInterrupt):
                        # Starting the timer counts: on a loaded machine the signal may come
                        # before this thread gets back from it.
                        timer.start()
                        read()
                finally:
                    timer.join()
                self.assertLess(time.monotonic() - started, 3)
                self.assertEqual(snapshot(endless), before)


class LockTest(QueryTestCase):
    def test_other_threads_run_while_a_query_works(self):
        ticks = []
        done = threading.Event()

        def tick():
            while not done.is_set():
                ticks.append(1)
                time.sleep(0.001)

        ticker = threading.Thread(target=tick)
        ticker.start()
        try:
            time.sleep(0.01)
            before = len(ticks)
            result = native.memory_query(
                self.index,
                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) "
                "SELECT count(*) FROM c", 1)
            during = len(ticks) - before
        finally:
            done.set()
            ticker.join()
        self.assertEqual(result[2], ((300000,),))
        self.assertGreater(during, 2)


# A separate process republishes the index again and again with memory_rebuild, changing the
# sources between rebuilds: generation g holds g + 1 notes, all titled "g<g>".
REPUBLISHER = textwrap.dedent("""
    import os, sys, tovra._native as native
    root, target, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    notes = os.path.join(root, ".ai", "knowledge", "repo", "notes")
    os.makedirs(notes, exist_ok=True)
    for generation in range(rounds):
        for number in range(generation + 1):
            name = f"20240101T00{number // 60:02d}{number % 60:02d}_000000Z__NOTE-n{number}.md"
            with open(os.path.join(notes, name), "w") as handle:
                handle.write(f"# g{generation}\\n\\nText.\\n")
        native.memory_rebuild(root, target)
""")


class RepublicationTest(unittest.TestCase):
    def test_queries_see_the_old_or_the_new_index(self):
        with tempfile.TemporaryDirectory() as folder:
            target = os.path.join(folder, "index", "index.db")
            root = os.path.join(folder, "repo")
            os.makedirs(os.path.dirname(target))
            create_index(target, [{"identity": "n0", "title": "g0"}])
            writer = subprocess.Popen([sys.executable, "-c", REPUBLISHER, root, target, "60"])
            answers = set()
            try:
                while writer.poll() is None:
                    _, _, rows, _ = native.memory_query(
                        target, "SELECT count(*), min(title), max(title) FROM documents", 1)
                    answers.add(rows[0])
            finally:
                writer.wait()
            self.assertEqual(writer.returncode, 0)
            for count, lowest, highest in answers:
                self.assertEqual(lowest, highest)
                self.assertEqual(lowest, f"g{count - 1}")
            self.assertGreater(len(answers), 1)
            self.assertEqual(os.listdir(os.path.dirname(target)), ["index.db"])


if __name__ == "__main__":
    unittest.main()
