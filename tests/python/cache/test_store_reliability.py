"""The store under damage, foreign files, links, locks held by others and several writers."""

import json
import os
import subprocess
import sys
import textwrap
import threading
import zlib

import record_model as model
import tovra._native as native
from store_fixtures import (CREATE_TABLE, NO_LIMIT, ZEROS, RepositoryTest, database_path,
                            folder_snapshot, make_database, own_schema, record)


def read(repo, reads=(("a", "k"),)):
    return native.cache_read_batch(repo, list(reads), NO_LIMIT)


def write(repo, rows=None):
    rows = [record("new")] if rows is None else rows
    return native.cache_write_batch(repo, [row + (False,) for row in rows])


def refuse_to_be_called(records):
    raise AssertionError("the callback must not run")


def mutate(repo):
    return native.cache_mutate_batch(repo, [("a", "k")], NO_LIMIT, refuse_to_be_called)


def run_python(script, *args, **popen):
    return subprocess.Popen([sys.executable, "-c", textwrap.dedent(script), *args],
                            env=os.environ, text=True, **popen)


class ForeignAndDamagedFiles(RepositoryTest):
    def assert_untouched_by_writers(self):
        before = folder_snapshot(self.repo)
        self.assertEqual(write(self.repo), (False, ZEROS))
        self.assertEqual(mutate(self.repo), (False, False, ZEROS))
        self.assertEqual(folder_snapshot(self.repo), before)

    def test_foreign_files_are_never_written(self):
        row = record("a")
        cases = [
            ("other application id", own_schema(application_id=7), True),
            ("other user version", own_schema(user_version=2), True),
            ("extra column", own_schema(create=CREATE_TABLE.replace(
                "data BLOB NOT NULL)", "data BLOB NOT NULL, extra TEXT)")), True),
            ("other column type", own_schema(create=CREATE_TABLE.replace("kind TEXT", "kind BLOB")),
             True),
            ("stamp without records", own_schema(create="CREATE TABLE other (x)"), False),
            ("unstamped with a table named like an internal one",
             ["CREATE TABLE sqlitedata (x)"], False),
            ("unstamped with a view only", ["CREATE VIEW v AS SELECT 1"], False),
        ]
        for name, statements, has_records in cases:
            with self.subTest(name):
                self.setUp()
                make_database(self.repo, statements, [row] if has_records else [])
                if has_records:
                    # A compatible table is read, counted, and every read misses.
                    self.assertEqual(read(self.repo), (True, [None], (1, len(row[2]), 0, 0, 0, 0)))
                else:
                    self.assertEqual(read(self.repo), (False, [None], ZEROS))
                self.assert_untouched_by_writers()

    def test_damaged_files_answer_unavailable_and_stay_unchanged(self):
        write(self.repo, [record(f"r/{i:04d}", payload="x" * 200) for i in range(600)])
        with open(database_path(self.repo), "rb") as stream:
            store = stream.read()
        self.assertEqual(len(store) % 4096, 0)
        cases = [
            ("zero-filled", bytes(8192)),
            ("text", b"this is not a database\n" * 50),
            ("header only", store[:100]),
            ("first page only", store[:4096]),
            ("half", store[: len(store) // 2]),
            ("last page cut", store[:-4096]),
        ]
        for name, content in cases:
            with self.subTest(name):
                with open(database_path(self.repo), "wb") as stream:
                    stream.write(content)
                reads = [("r/0000", "k"), ("r/0599", "k")]
                self.assertEqual(read(self.repo, reads), (False, [None, None], ZEROS))
                self.assert_untouched_by_writers()

    def test_an_empty_file_is_stamped_by_the_next_write(self):
        os.makedirs(os.path.dirname(database_path(self.repo)))
        open(database_path(self.repo), "wb").close()
        self.assertEqual(read(self.repo), (False, [None], ZEROS))
        self.assertTrue(write(self.repo)[0])
        self.assertTrue(read(self.repo)[0])

    def test_hostile_records_are_misses(self):
        brackets = b'{"kind":"k","payload":' + b"[" * 1_000_000
        bomb = model.MARKER + zlib.compress(b" " * 50_000_000, 1)
        rows = [("deep", "k", brackets), ("deep/packed", "k", model.MARKER + zlib.compress(brackets, 1)),
                ("bomb", "k", bomb)]
        self.assertTrue(write(self.repo, rows)[0])
        available, records, _ = native.cache_read_batch(
            self.repo, [("deep", "k"), ("deep/packed", "k"), ("bomb", "k")], 1 << 20)
        self.assertEqual((available, records), (True, [None, None, None]))


class LinksAndEntriesInTheWay(RepositoryTest):
    def setUp(self):
        super().setUp()
        self.elsewhere = os.path.join(self.repo, "elsewhere")
        os.mkdir(self.elsewhere)
        write(self.elsewhere, [record("a")])
        self.repo_root = os.path.join(self.repo, "repo")
        os.mkdir(self.repo_root)

    def test_nothing_is_read_or_written_through_links(self):
        real_tovra = os.path.join(self.elsewhere, ".tovra")
        real_db = database_path(self.elsewhere)
        cases = [
            ("tovra folder linked", lambda: os.symlink(real_tovra, self.path(".tovra"))),
            ("cache folder linked", lambda: (os.mkdir(self.path(".tovra")), os.symlink(
                os.path.join(real_tovra, "cache"), self.path(".tovra/cache")))),
            ("database linked", lambda: (os.makedirs(self.path(".tovra/cache")), os.symlink(
                real_db, self.path(".tovra/cache/v4.db")))),
            ("database is a folder", lambda: os.makedirs(self.path(".tovra/cache/v4.db"))),
            ("tovra is a file", lambda: open(self.path(".tovra"), "w").close()),
            ("database is a fifo", lambda: (os.makedirs(self.path(".tovra/cache")),
                                            os.mkfifo(self.path(".tovra/cache/v4.db")))),
        ]
        target_before = folder_snapshot(self.elsewhere)
        for name, arrange in cases:
            with self.subTest(name):
                subprocess.run(["rm", "-rf", self.repo_root], check=True)
                os.mkdir(self.repo_root)
                arrange()
                self.assertEqual(read(self.repo_root), (True, [None], ZEROS))
                self.assertEqual(write(self.repo_root), (False, ZEROS))
                self.assertEqual(mutate(self.repo_root), (False, False, ZEROS))
                self.assertEqual(folder_snapshot(self.elsewhere), target_before)

    def path(self, relative):
        return os.path.join(self.repo_root, relative)


class LocksHeldByOthers(RepositoryTest):
    HOLDER = """
        import sqlite3, sys
        connection = sqlite3.connect(sys.argv[1], isolation_level=None)
        if sys.argv[2] == "exclusive":
            connection.execute("PRAGMA locking_mode = EXCLUSIVE")
            connection.execute("BEGIN EXCLUSIVE")
            connection.execute("DELETE FROM records WHERE key = 'nothing'")
        else:
            connection.execute("BEGIN IMMEDIATE")
        print("locked", flush=True)
        sys.stdin.read()
    """

    def hold_lock(self, mode):
        holder = run_python(self.HOLDER, database_path(self.repo), mode,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.assertEqual(holder.stdout.readline(), "locked\n")

        def release():
            holder.stdin.close()
            holder.wait()
            holder.stdout.close()

        self.addCleanup(release)
        return release

    def test_writers_give_up_after_the_busy_timeout(self):
        write(self.repo, [record("a")])
        release = self.hold_lock("immediate")
        self.assertEqual(write(self.repo), (False, ZEROS))
        self.assertEqual(mutate(self.repo), (False, False, ZEROS))
        self.assertTrue(read(self.repo)[0], "readers proceed beside a writer")
        release()
        self.assertTrue(write(self.repo)[0])

    def test_readers_give_up_on_an_exclusive_lock(self):
        write(self.repo, [record("a")])
        release = self.hold_lock("exclusive")
        self.assertEqual(read(self.repo), (False, [None], ZEROS))
        release()
        self.assertTrue(read(self.repo)[0])


class Crashes(RepositoryTest):
    WRITER = """
        import os, sys
        import tovra._native as native
        import record_model as model

        repo, mode = sys.argv[1], sys.argv[2]
        writes = [(f"batch/{i}", "k", model.blob("k", i), False) for i in range(20_000)]
        if mode == "inside the callback":
            def die(records):
                os._exit(3)
            native.cache_mutate_batch(repo, [("a", "k")], 1 << 20, die)
        print("writing", flush=True)
        while True:
            native.cache_write_batch(repo, writes)
    """

    def test_a_killed_writer_leaves_whole_batches(self):
        here = os.path.dirname(os.path.abspath(__file__))
        write(self.repo, [record("a")])
        for mode in ("inside the callback", "while writing"):
            with self.subTest(mode):
                writer = run_python(self.WRITER, self.repo, mode, cwd=here,
                                    stdout=subprocess.PIPE)
                if mode == "while writing":
                    self.assertEqual(writer.stdout.readline(), "writing\n")
                    writer.kill()
                writer.wait()
                writer.stdout.close()
                batch = [key for key in self.stored_keys() if key.startswith("batch/")]
                self.assertIn(len(batch), (0, 20_000), "a batch is stored whole or not at all")
                self.assertIsNotNone(read(self.repo)[1][0])
                self.assertTrue(write(self.repo, [record("after")])[0])


class SeveralWriters(RepositoryTest):
    WORKER = """
        import json, sys
        import tovra._native as native
        import record_model as model

        repo, worker, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
        applied, unavailable = [], 0

        def decide(round_):
            def answer(records):
                count = records[0][1] if records[0] is not None else 0
                writes = [("counter", "k", model.blob("k", count + 1), False),
                          (f"w/{worker}/{round_}", "k", model.blob("k", worker), True)]
                return (writes, None, [], [])
            return answer

        for round_ in range(rounds):
            if round_ % 2:
                result = native.cache_write_batch(
                    repo, [(f"plain/{worker}/{round_}", "k", model.blob("k", round_), True)])
                done = result[0]
                key = f"plain/{worker}/{round_}"
            else:
                result = native.cache_mutate_batch(repo, [("counter", "k")], 1 << 20,
                                                   decide(round_))
                done = result[1]
                key = f"w/{worker}/{round_}"
            if done:
                applied.append(key)
            else:
                unavailable += 1
        print(json.dumps({"applied": applied, "unavailable": unavailable}))
    """

    def test_no_update_is_lost(self):
        workers, rounds = 6, 60
        here = os.path.dirname(os.path.abspath(__file__))
        processes = [run_python(self.WORKER, self.repo, str(worker), str(rounds),
                                stdout=subprocess.PIPE, cwd=here)
                     for worker in range(workers)]
        reports = [json.loads(process.communicate()[0]) for process in processes]
        self.assertEqual([process.returncode for process in processes], [0] * workers)
        applied = [key for report in reports for key in report["applied"]]
        mutations = [key for key in applied if key.startswith("w/")]
        self.assertGreater(len(applied), 0)
        counter = read(self.repo, [("counter", "k")])[1][0]
        self.assertEqual(counter[1], len(mutations), "every applied increment was kept")
        available, records, _ = read(self.repo, [(key, "k") for key in applied])
        self.assertTrue(available)
        self.assertEqual([r is None for r in records].count(True), 0, "every applied key exists")
        self.assertEqual(sorted(self.stored_keys()), sorted(applied + ["counter"]))

    def test_threads_of_one_process(self):
        errors = []

        def work(worker):
            try:
                for round_ in range(40):
                    key = f"t/{worker}/{round_}"
                    if write(self.repo, [record(key)])[0]:
                        self.assertIsNotNone(read(self.repo, [(key, "k")])[1][0])
            except BaseException as error:  # reported below
                errors.append(error)

        threads = [threading.Thread(target=work, args=(worker,)) for worker in range(6)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(errors, [])
