"""cache_read_batch, cache_write_batch and cache_mutate_batch on the SQLite record store."""

import os
import pathlib
import sqlite3

import record_model as model
import tovra._native as native
from store_fixtures import (APPLICATION_ID, CREATE_TABLE, NO_LIMIT, ZEROS, RepositoryTest,
                            folder_snapshot, make_database, own_schema, record)


def read(repo, reads, limit=NO_LIMIT):
    return native.cache_read_batch(repo, reads, limit)


def write(repo, rows, insert_only=False):
    return native.cache_write_batch(repo, [(k, kind, data, insert_only) for k, kind, data in rows])


def mutate(repo, reads, decide, limit=NO_LIMIT):
    return native.cache_mutate_batch(repo, reads, limit, decide)


def answer(writes=(), prune=None, retained=(), deleted=()):
    return lambda records: (list(writes), prune, list(retained), list(deleted))


class FreshRepository(RepositoryTest):
    def test_reads_without_a_cache_file_miss(self):
        self.assertEqual(read(self.repo, [("a", "k"), ("b", "k")]), (True, [None, None], ZEROS))
        self.assertEqual(read(self.repo, []), (True, [], ZEROS))
        self.assertEqual(write(self.repo, []), (True, ZEROS))
        self.assertEqual(os.listdir(self.repo), [], "nothing is created")

    def test_the_first_write_creates_a_stamped_store(self):
        key, kind, data = record("a/b")
        self.assertEqual(write(self.repo, [(key, kind, data)]), (True, (0, 0, 1, len(data), 0, 0)))
        connection = sqlite3.connect(self.database)
        self.assertEqual(connection.execute("PRAGMA application_id").fetchone(), (APPLICATION_ID,))
        self.assertEqual(connection.execute("PRAGMA user_version").fetchone(), (1,))
        self.assertEqual(connection.execute("PRAGMA journal_mode").fetchone(), ("wal",))
        self.assertEqual(connection.execute("SELECT type, name, sql FROM sqlite_schema").fetchall(),
                         [("table", "records", CREATE_TABLE)])
        connection.close()
        self.assertEqual(read(self.repo, [(key, kind)])[1], [(kind, {"key": key},
                                                              model.fingerprint(data))])

    def test_a_declined_first_mutation_leaves_an_unstamped_file(self):
        self.assertEqual(mutate(self.repo, [("a", "k")], lambda records: None),
                         (True, False, (1, 0, 0, 0, 0, 0)))
        self.assertTrue(os.path.isfile(self.database))
        self.assertEqual(read(self.repo, [("a", "k")]), (False, [None], ZEROS))
        self.assertEqual(mutate(self.repo, [], answer([record("a") + (False,)]))[:2], (True, True))
        self.assertEqual(read(self.repo, [("a", "k")])[0], True)

    def test_relative_and_path_like_roots(self):
        previous = os.getcwd()
        os.chdir(self.repo)
        try:
            os.mkdir("sub")
            os.mkdir("file:sub?mode=memory")
            self.assertTrue(write("sub", [record("a")])[0])
            self.assertTrue(os.path.isfile(os.path.join(self.repo, "sub/.tovra/cache/v4.db")))
            self.assertIsNotNone(read(pathlib.Path("sub"), [("a", "k")])[1][0])
            # A root spelled like a URI is a folder name like any other.
            self.assertTrue(write("file:sub?mode=memory", [record("b")])[0])
            self.assertTrue(os.path.isfile(
                os.path.join(self.repo, "file:sub?mode=memory/.tovra/cache/v4.db")))
        finally:
            os.chdir(previous)


class Reads(RepositoryTest):
    def test_hits_misses_and_counters(self):
        rows = [record("a"), record("b"), ("c", "k", b"not a record"), record("d", kind="j")]
        self.assertTrue(write(self.repo, rows)[0])
        size = {key: len(data) for key, _, data in rows}
        available, records, metrics = read(
            self.repo, [("a", "k"), ("a", "k"), ("b", "other"), ("c", "k"), ("d", "k"), ("x", "k")])
        self.assertTrue(available)
        self.assertEqual(records[0], ("k", {"key": "a"}, model.fingerprint(rows[0][2])))
        self.assertEqual(records[1], records[0])
        self.assertEqual(records[2:], [None, None, None, None])
        # Every returned row counts once, verified or not; a key read twice is one row.
        self.assertEqual(metrics, (6, size["a"] + size["b"] + size["c"] + size["d"], 0, 0, 0, 0))

    def test_size_limit_applies_to_reads(self):
        key, kind, data = record("a", payload="x" * 100)
        write(self.repo, [(key, kind, data)])
        self.assertIsNotNone(read(self.repo, [(key, kind)], limit=len(data))[1][0])
        self.assertIsNone(read(self.repo, [(key, kind)], limit=len(data) - 1)[1][0])

    def test_record_keys(self):
        write(self.repo, [record("x")])
        for key in ("", "/a", "./a", ".", "..", "a/../b", "a/.."):
            with self.subTest(key=key):
                self.assertEqual(read(self.repo, [("x", "k"), (key, "k")]),
                                 (False, [None, None], ZEROS))
                self.assertEqual(mutate(self.repo, [(key, "k")], self.fail), (False, False, ZEROS))
        for key in ("a//b", "a/./b", "a/", "a/.", "...", ".a/b"):
            with self.subTest(key=key):
                self.assertEqual(write(self.repo, [record(key)]), (True, (0, 0, 1, len(record(key)[2]), 0, 0)))
                self.assertIsNotNone(read(self.repo, [(key, "k")])[1][0])

    def test_many_reads_and_deletions(self):
        keys = [f"r/{i:04d}" for i in range(1001)]
        self.assertTrue(write(self.repo, [record(key) for key in keys])[0])
        available, records, metrics = read(self.repo, [(key, "k") for key in keys])
        self.assertTrue(available)
        self.assertEqual([r[1]["key"] for r in records], keys)
        self.assertEqual(metrics[0], 1001)
        self.assertEqual(mutate(self.repo, [], answer(deleted=keys))[2], (0, 0, 0, 0, 0, 1001))
        self.assertEqual(self.stored_keys(), [])


class Writes(RepositoryTest):
    def test_insert_or_replace(self):
        write(self.repo, [record("a", payload=1)])
        self.assertTrue(write(self.repo, [record("a", payload=2)])[0])
        self.assertEqual(read(self.repo, [("a", "k")])[1][0][1], 2)

    def test_refused_batches_write_nothing(self):
        write(self.repo, [record("a")])
        cases = [
            ("duplicate key", [record("b") + (False,), record("b") + (False,)]),
            ("existing insert-only key", [record("b") + (False,), record("a") + (True,)]),
            ("invalid key", [record("b") + (False,), record("../c") + (False,)]),
        ]
        for name, writes in cases:
            with self.subTest(name):
                self.assertEqual(native.cache_write_batch(self.repo, writes), (False, ZEROS))
                self.assertEqual(self.stored_keys(), ["a"])

    def test_data_forms(self):
        rows = [("a", "k", model.blob("k", 1), False),
                ("b", "k", bytearray(model.blob("k", 2)), False),
                ("c", "k", list(model.blob("k", 3)), False),
                ("d", "k", b"", False)]
        self.assertTrue(native.cache_write_batch(self.repo, rows)[0])
        records = read(self.repo, [("a", "k"), ("b", "k"), ("c", "k"), ("d", "k")])[1]
        self.assertEqual([r and r[1] for r in records], [1, 2, 3, None])


class Mutations(RepositoryTest):
    def setUp(self):
        super().setUp()
        write(self.repo, [record("a"), record("b")])

    def test_the_callback_sees_the_reads_in_order(self):
        seen = []
        result = mutate(self.repo, [("b", "k"), ("x", "k"), ("a", "k")],
                        lambda *args: seen.append(args))
        self.assertEqual(result[:2], (True, False))
        self.assertEqual(len(seen), 1)
        self.assertEqual([r and r[1]["key"] for r in seen[0][0]], ["b", None, "a"])
        seen.clear()
        mutate(self.repo, [], lambda *args: seen.append(args))
        self.assertEqual(seen, [([],)])

    def test_applied_mutation_and_counters(self):
        new = record("c") + (True,)
        result = mutate(self.repo, [("a", "k")], answer(writes=[new], deleted=["a", "a", "c"]))
        self.assertEqual(result, (True, True, (1, len(record("a")[2]), 1, len(new[2]), 0, 1)))
        self.assertEqual(self.stored_keys(), ["b", "c"])

    def test_callback_failures_roll_back_and_raise(self):
        def raising(records):
            raise KeyError("boom")

        cases = [
            (raising, KeyError, None),
            (lambda records: [[], None, [], []], TypeError, None),
            (lambda records: ([], None, []), ValueError,
             "expected tuple of length 4, but got tuple of length 3"),
            (lambda records: ([("c", "k", b"x")], None, [], []), ValueError,
             "expected tuple of length 4, but got tuple of length 3"),
            (lambda records: ("c", None, [], []), TypeError, "Can't extract `str` to `Vec`"),
            (lambda records: ([], 5, [], []), TypeError, None),
            ("not callable", TypeError, None),
        ]
        for decide, error, message in cases:
            with self.subTest(error=error.__name__, message=message):
                before = folder_snapshot(self.repo)
                with self.assertRaises(error) as caught:
                    mutate(self.repo, [("a", "k")], decide)
                if message is not None:
                    self.assertEqual(str(caught.exception), message)
                self.assertEqual(self.stored_keys(), ["a", "b"])
                self.assertEqual(folder_snapshot(self.repo)[".tovra/cache/v4.db"],
                                 before[".tovra/cache/v4.db"])

    def test_refused_mutations_answer_unavailable(self):
        cases = [
            answer(writes=[record("a/../x") + (False,)]),
            answer(writes=[record("c") + (False,), record("c") + (False,)]),
            answer(writes=[record("c") + (False,), record("a") + (True,)]),
            answer(prune="/abs"),
            answer(retained=[""]),
            answer(deleted=["../x"]),
        ]
        for decide in cases:
            self.assertEqual(mutate(self.repo, [("a", "k")], decide), (False, False, ZEROS))
            self.assertEqual(self.stored_keys(), ["a", "b"])

    def test_prune_matches_the_prefix_exactly(self):
        keys = ["results/1", "results/x/2", "results//3", "Results/4", "results_old/5",
                "resultsX/6", "results0", "res%lts/7", "result/8"]
        write(self.repo, [record(key) for key in keys])
        result = mutate(self.repo, [], answer(writes=[record("results/new") + (False,)],
                                              prune="results", retained=["results/1", "zzz"]))
        # Matched: the three keys below "results/" and the one just written.
        self.assertEqual(result[:2], (True, True))
        self.assertEqual(result[2][4:], (4, 2))
        self.assertEqual(self.stored_keys(), sorted(
            ["a", "b", "results/1", "results/new", "Results/4", "results_old/5", "resultsX/6",
             "results0", "res%lts/7", "result/8"]))

    def test_prune_prefix_with_wildcard_characters(self):
        write(self.repo, [record("a_c/1"), record("abc/2"), record("a%/3"), record("aXY/4")])
        self.assertEqual(mutate(self.repo, [], answer(prune="a_c"))[2][4:], (1, 1))
        self.assertEqual(mutate(self.repo, [], answer(prune="a%"))[2][4:], (1, 1))
        self.assertEqual(self.stored_keys(), sorted(["a", "abc/2", "aXY/4", "b"]))

    def test_a_read_inside_the_callback_sees_the_committed_state(self):
        inner = []

        def decide(records):
            inner.append(read(self.repo, [("a", "k")]))
            inner.append(write(self.repo, [record("z")]))
            return ([record("c") + (False,)], None, [], [])

        self.assertEqual(mutate(self.repo, [], decide)[:2], (True, True))
        self.assertTrue(inner[0][0])
        self.assertEqual(inner[1], (False, ZEROS), "the write lock is held by the mutation")
        self.assertEqual(self.stored_keys(), ["a", "b", "c"])


class ArgumentConversion(RepositoryTest):
    def test_errors_name_the_argument_and_touch_nothing(self):
        cases = [
            (lambda: native.cache_read_batch(b"/tmp", [], 1), TypeError, "repo_root"),
            (lambda: native.cache_read_batch(3, [], 1), TypeError, "repo_root"),
            (lambda: native.cache_read_batch(self.repo, "ab", 1), TypeError, "reads"),
            (lambda: native.cache_read_batch(self.repo, [("a",)], 1), ValueError, "reads"),
            (lambda: native.cache_read_batch(self.repo, [["a", "k"]], 1), TypeError, "reads"),
            (lambda: native.cache_read_batch(self.repo, [("a", 1)], 1), TypeError, "reads"),
            (lambda: native.cache_read_batch(self.repo, [], -1), OverflowError,
             "maximum_decoded_bytes"),
            (lambda: native.cache_write_batch(self.repo, [("a", "k", "text", False)]), TypeError,
             "writes"),
            (lambda: native.cache_write_batch(self.repo, [("a", "k", b"", 1)]), TypeError,
             "writes"),
            (lambda: native.cache_write_batch(self.repo, [("a", "k", b"")]), ValueError, "writes"),
            (lambda: native.cache_mutate_batch(self.repo, None, 1, print), TypeError, "reads"),
            (lambda: native.cache_mutate_batch(self.repo, [], 2**64, print), OverflowError,
             "maximum_decoded_bytes"),
        ]
        for call, error, parameter in cases:
            with self.subTest(parameter=parameter, error=error.__name__):
                with self.assertRaises(error) as caught:
                    call()
                self.assertEqual(caught.exception.__notes__, [f"while processing '{parameter}'"])
        self.assertEqual(os.listdir(self.repo), [])
        with self.assertRaises(ValueError) as caught:
            native.cache_read_batch(self.repo, [("a", "k", "x")], 1)
        self.assertEqual(str(caught.exception),
                         "expected tuple of length 2, but got tuple of length 3")

    def test_keywords(self):
        self.assertEqual(native.cache_read_batch(maximum_decoded_bytes=1, reads=[],
                                                 repo_root=self.repo), (True, [], ZEROS))
