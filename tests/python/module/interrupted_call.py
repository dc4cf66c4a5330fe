"""One long call of the module interrupted by SIGINT (Ctrl-C) on the main thread: the input is made
large enough that the call runs for many seconds, a thread sends the process SIGINT once the call
has run for DELAY seconds, and the call must end with KeyboardInterrupt. Then the module must
still answer a small call of the same kind, and what the call publishes must be whole or absent.

Run as a child of test_interruption.py; prints one JSON object:
    {"interrupted": bool, "seconds": float (from SIGINT to the end of the call),
     "works": bool, "whole": bool, "details": str}

    python3 tests/python/module/interrupted_call.py KIND FOLDER
"""

import hashlib
import json
import os
import signal
import sqlite3
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "memory"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "batch"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "cache"))

import tovra._native as native  # noqa: E402
from batch_requests import request  # noqa: E402
from memory_trees import write_memory  # noqa: E402
from store_fixtures import folder_snapshot  # noqa: E402

DELAY = 0.2
NO_LIMIT = 2**64 - 1
CODES = [code for code, _ in native.native_rule_fact_families() if not code.startswith("TPDG")]


def module_source(size):
    """ASCII Python source of about `size` bytes: many small functions."""
    block = "".join(f"def f{j}(a: int, b: int) -> int:\n    x = a + b * {j}  # {j}\n"
                    f"    return [x for _ in range(3)][0]\n\n" for j in range(200))
    return block * max(1, size // len(block))


# Each kind: setup(folder) -> (call, after), where call() is the long call and after() answers
# (works, whole, details) once it was interrupted.

def parse_programs(folder):
    sources = [module_source(16 << 20) for _ in range(8)]
    return (lambda: native.parse_programs(sources, 3, 12),
            lambda: (len(native.parse_programs(["x = 1\n"], 3, 12)) == 1, True, ""))


def walk_python_files(folder):
    roots = [sys.prefix, "/usr"] * 40
    return (lambda: native.walk_python_files(roots),
            lambda: (len(native.walk_python_files([HERE])) == 1, True, ""))


def hash_source_files(folder):
    large = os.path.join(folder, "large.py")
    with open(large, "wb") as stream:
        stream.truncate(1 << 30)  # sparse: read back as zeros, no disk
    small = os.path.join(folder, "small.py")
    with open(small, "w") as stream:
        stream.write("x = 1\n")
    expected = hashlib.sha256(b"x = 1\n").hexdigest()
    return (lambda: native.hash_source_files([large] * 64),
            lambda: (native.hash_source_files([small]) == [expected], True, ""))


def plan_batch(folder):
    requests = [request(module_source(16 << 20), ["TFH002"], f"src/pkg/m{i}.py")
                for i in range(8)]
    small = [request("x = 1\n", ["TFH002"])]
    return (lambda: native.plan_native_execution_batch(requests, [], [], 3, 13),
            lambda: (native.plan_native_execution_batch(small, [], [], 3, 13)[2] == [], True, ""))


def evaluate_batch(folder):
    # A finding on every line: most of the time goes to handing findings over to Python.
    source = "x = 1  # remark\n" * 50_000
    requests = [request(source, CODES, f"src/pkg/m{i}.py") for i in range(32)]
    batch, _, _ = native.plan_native_execution_batch(requests, [], [], 3, 13)
    small, _, _ = native.plan_native_execution_batch([request("x = 1\n", CODES)], [], [], 3, 13)
    return (lambda: native.evaluate_native_execution_batch(batch, [{} for _ in requests]),
            lambda: (len(native.evaluate_native_execution_batch(small, [{}])) == 1, True, ""))


def cache_database(repo):
    return os.path.join(repo, ".tovra", "cache", "v4.db")


def cache_rows(repo):
    """The records of the cache file, by key, or None when it is no whole SQLite database."""
    try:
        connection = sqlite3.connect(f"file:{cache_database(repo)}?mode=ro", uri=True)
        try:
            if connection.execute("PRAGMA integrity_check").fetchall() != [("ok",)]:
                return None
            return dict(connection.execute("SELECT key, data FROM records").fetchall())
        finally:
            connection.close()
    except sqlite3.Error:
        return None


def evaluation(path, faults, dependencies=()):
    return {"applied_exception_keys": [], "dependencies": list(dependencies), "faults": faults,
            "path": path, "source_fingerprint": hashlib.sha256(path.encode()).hexdigest(),
            "threshold_override_uses": [], "warnings": []}


def fault(path, line, text):
    return {"code": "TFH002", "column": 0, "line": line, "message": text, "path": path,
            "remediation": None}


def published_cache(repo, files, faults_per_file, dependencies=()):
    """A cache holding one generation of `files` files, the first of which made the observations
    `dependencies`: (global fingerprint, targets, index)."""
    os.makedirs(repo, exist_ok=True)
    fingerprint = "f" * 64
    targets = [(f"src/pkg/m{i}.py", hashlib.sha256(f"src/pkg/m{i}.py".encode()).hexdigest())
               for i in range(files)]
    evaluations = [evaluation(path, [fault(path, line, f"finding {line} of {path} " + "é" * 40)
                                     for line in range(1, faults_per_file + 1)],
                              dependencies if i == 0 else ())
                   for i, (path, _) in enumerate(targets)]
    result, _ = native.cache_publish_generation(repo, fingerprint, None, [], evaluations,
                                                (False, NO_LIMIT))
    return fingerprint, targets, result[4]


def unchanged_cache(repo, before):
    """After: a small call of the kind works, and the cache holds what it held before."""
    def after():
        rows = cache_rows(repo)
        return rows is not None, rows == before, f"{len(rows or {})} records, {len(before)} before"
    return after


def cache_publish(folder):
    repo = os.path.join(folder, "repo")
    fingerprint, targets, index = published_cache(repo, 4, 4)
    before = cache_rows(repo)
    evaluations = [evaluation(f"src/pkg/n{i}.py", [fault(f"src/pkg/n{i}.py", line, "x" * 200)
                                                   for line in range(1000)])
                   for i in range(300)]
    return (lambda: native.cache_publish_generation(repo, fingerprint, index, [], evaluations,
                                                    (False, NO_LIMIT)),
            unchanged_cache(repo, before))


def cache_store(folder):
    repo = os.path.join(folder, "repo")
    fingerprint, targets, index = published_cache(repo, 4, 4)
    before = cache_rows(repo)
    output = "".join(f"src/pkg/m{i % 9}.py:{i}:0 TFH002 finding é{i}\n" for i in range(1_500_000))
    surface = ([path for path, _ in targets], output, output, 1)
    return (lambda: native.cache_store_check_output(repo, fingerprint, index, surface, NO_LIMIT),
            unchanged_cache(repo, before))


def checked_generation(repo, files, faults_per_file, large):
    """A cache holding one generation of `files` files and its output, whose first file read
    `large` (below repo, if given) when it was checked: a plan or replay hashes it again to see
    whether it changed, and a sparse file of 64 GiB changed since keeps either busy for a minute.
    Answers (global fingerprint, targets)."""
    dependencies = []
    if large:
        path = os.path.join(repo, large)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as stream:
            stream.truncate(64 << 30)  # sparse: read back as zeros, no disk
        dependencies = [{"answer": "0" * 64, "dependency_path": large, "kind": "source",
                         "pattern": None, "query_path": large, "recursive": False,
                         "requester_path": "src/pkg/m0.py"}]
    fingerprint, targets, index = published_cache(repo, files, faults_per_file, dependencies)
    paths = [path for path, _ in targets]
    native.cache_store_check_output(repo, fingerprint, index, (paths, "out\n", "out\n", 1),
                                    NO_LIMIT)
    return fingerprint, targets


def generation_call(folder, call, files, faults_per_file):
    """The long call on a generation that depends on a large changed file, and an after() that
    makes the same call on a small generation and finds the first cache unchanged."""
    repo = os.path.join(folder, "repo")
    fingerprint, targets = checked_generation(repo, files, faults_per_file, "src/pkg/large.py")
    small = os.path.join(folder, "small")
    small_fingerprint, small_targets = checked_generation(small, 2, 2, None)
    unchanged = unchanged_cache(repo, cache_rows(repo))

    def after():
        answer, _ = call(small, small_fingerprint, small_targets)
        works, whole, details = unchanged()
        return works and answer is not None, whole, details
    return lambda: call(repo, fingerprint, targets), after


def cache_plan_generation(folder):
    # Every target retained, with many findings: the plan reads and checks every stored record,
    # the collection of 150,000 findings first.
    return generation_call(
        folder, lambda repo, fingerprint, targets: native.cache_plan_generation(
            repo, fingerprint, targets, False, NO_LIMIT), 150, 1000)


def cache_replay_generation(folder):
    return generation_call(
        folder, lambda repo, fingerprint, targets: native.cache_replay_generation(
            repo, fingerprint, targets, NO_LIMIT), 4, 4)


def memory_tree(folder, documents):
    root = os.path.join(folder, "memory")
    write_memory(root, documents)
    return root, os.path.join(folder, "index", "memory.db")


def unchanged_index(root, database, before):
    """After: a small call of the kind works, and the index folder holds what it held before."""
    folder = os.path.dirname(database)

    def after():
        now = folder_snapshot(folder)
        works = native.memory_summary(root) is not None
        return works, now == before, f"{sorted(now)} after, {sorted(before)} before"
    return after


def memory_rebuild(folder):
    root, database = memory_tree(folder, 6000)
    os.makedirs(os.path.dirname(database))
    return (lambda: native.memory_rebuild(root, database),
            unchanged_index(root, database, {}))


def memory_sync(folder):
    # A small index, then a memory grown large: the sync builds it anew. The same seed keeps the
    # first documents where they were: another one moves tasks to other lifecycle folders and
    # leaves their old files, two documents with one identity, and the build fails on them
    # (after some 0.3 s, which raced the interruption).
    root, database = memory_tree(folder, 40)
    native.memory_rebuild(root, database)
    before = folder_snapshot(os.path.dirname(database))
    write_memory(root, 6000)
    return (lambda: native.memory_sync(root, database),
            unchanged_index(root, database, before))


def memory_query(folder):
    root, database = memory_tree(folder, 20)
    native.memory_rebuild(root, database)
    endless = ("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
               "SELECT count(*) FROM c")
    return (lambda: native.memory_query(database, endless, 10),
            lambda: (native.memory_query(database, "SELECT 1", 10)[2] == ((1,),), True, ""))


KINDS = {kind.__name__: kind for kind in (
    parse_programs, walk_python_files, hash_source_files, plan_batch, evaluate_batch, cache_publish,
    cache_store, cache_plan_generation, cache_replay_generation,
    memory_rebuild, memory_sync, memory_query)}


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    call, after = KINDS[kind](folder)
    sent = []

    def interrupt():
        time.sleep(DELAY)
        sent.append(time.perf_counter())
        os.kill(os.getpid(), signal.SIGINT)

    threading.Thread(target=interrupt, daemon=True).start()
    interrupted = False
    try:
        call()
    except KeyboardInterrupt:
        interrupted = True
    ended = time.perf_counter()
    if not interrupted:
        try:
            while True:  # a call that ended first still gets its signal, outside it
                time.sleep(0.01)
        except KeyboardInterrupt:
            pass
    works, whole, details = after()
    print(json.dumps({"interrupted": interrupted, "seconds": ended - sent[0], "works": works,
                      "whole": whole, "details": details}))


if __name__ == "__main__":
    main()
