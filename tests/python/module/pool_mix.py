"""Every function of the module that uses the worker pool, called from several Python threads at
once for a few seconds: the front end's whole check loop on two projects (one with sources beyond
ASCII), batches of sources beyond ASCII planned and dropped beside batches of ASCII one-liners
planned and dropped, a shared batch evaluated, programs parsed, records encoded and decoded, the
record store read and mutated, and a memory index rebuilt, synchronized and queried.

Run as a child of test_pool_threads.py: it exits 0 once every thread has finished its rounds, 1
when one raised. A child that hangs prints every thread's stack and ends (faulthandler) after
WATCHDOG seconds.

    python3 tests/python/module/pool_mix.py FOLDER SECONDS WATCHDOG
"""

import faulthandler
import os
import sys
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "memory"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "batch"))

import tovra._native as native  # noqa: E402
from batch_requests import project_file, request  # noqa: E402
from front_end.check import Project, check  # noqa: E402
from memory_trees import write_memory  # noqa: E402

NO_LIMIT = 2**64 - 1
CODES = [code for code, _ in native.native_rule_fact_families() if not code.startswith("TPDG")]


def module_source(number, mark):
    """A module of a few functions; `mark` (a character, or nothing) in its strings and comments."""
    return "".join(f"def f{j}(value: int) -> str:  # {mark} {number}\n"
                   f"    return '{mark}' + str(value + {j})\n" for j in range(1 + number % 5))


def write_project(root, mark, files=72):
    """A package of `files` modules below root/src/pkg; more than the batch needs to be freed on
    the pool."""
    package = os.path.join(root, "src", "pkg")
    os.makedirs(package)
    for number in range(files):
        with open(os.path.join(package, f"m{number}.py"), "w", encoding="utf-8") as stream:
            stream.write(module_source(number, mark))
    return Project(root, "pkg", includes=("src/**",))


def check_loop(project, rounds):
    """Checks, then edits one file so that the next check plans and evaluates again."""
    edited = os.path.join(project.root, "src", "pkg", "m0.py")
    check(project)
    with open(edited, "a", encoding="utf-8") as stream:
        stream.write(f"x{rounds} = 'é'\n")


def wide_batches(rounds):
    """400 requests beyond ASCII and project files, planned and dropped."""
    requests = [request(module_source(i, "é"), ["TFH002"], f"src/pkg/w{i}.py")
                for i in range(400)]
    files = [project_file(f"src/pkg/f{i}.py", f"y = 'λ{i}'\n") for i in range(40)]
    native.plan_native_execution_batch(requests, files, [], 3, 13)


def narrow_batches(rounds):
    """64 one-line ASCII requests planned, the batch dropped: it is freed on the pool."""
    requests = [request(f"y = {i + rounds}\n", ["TFH002"], f"src/pkg/n{i}.py")
                for i in range(64)]
    batch, _, _ = native.plan_native_execution_batch(requests, [], [], 3, 13)
    del batch


class SharedBatch:
    def __init__(self):
        sources = [module_source(i, "😀" if i % 2 else "") for i in range(96)]
        self.requests = [request(source, CODES, f"src/pkg/s{i}.py")
                         for i, source in enumerate(sources)]
        self.batch, _, _ = native.plan_native_execution_batch(self.requests, [], [], 3, 13)
        self.sources = sources

    def evaluate(self, rounds):
        native.evaluate_native_execution_batch(self.batch, [{} for _ in self.requests])
        native.parse_programs(self.sources, 3, 12)
        if rounds % 4 == 0:
            # Replaced while other threads may still evaluate the one before.
            self.batch, _, _ = native.plan_native_execution_batch(self.requests, [], [], 3, 13)


class Records:
    def __init__(self, folder):
        self.repo = os.path.join(folder, "records")
        os.makedirs(self.repo)
        # A text of megabytes is measured and decoded on the pool; eight reads are decoded there.
        self.payload = {"text": "é" * 600_000, "items": list(range(100))}
        self.small = native.cache_encode_record("k", {"items": list(range(100))}, False, NO_LIMIT)
        self.keys = [f"key{i}" for i in range(8)]

    def exchange(self, rounds):
        blob = native.cache_encode_record("k", self.payload, False, NO_LIMIT)
        native.cache_decode_record(blob, "k", NO_LIMIT)
        native.cache_write_batch(self.repo, [(key, "k", self.small, False) for key in self.keys])
        reads = [(key, "k") for key in self.keys]
        native.cache_read_batch(self.repo, reads, NO_LIMIT)
        native.cache_mutate_batch(self.repo, reads, NO_LIMIT, lambda records: None)


class Memory:
    def __init__(self, folder):
        self.root = os.path.join(folder, "memory")
        write_memory(self.root, 60)
        self.database = os.path.join(folder, "memory.db")

    def index(self, rounds):
        native.memory_rebuild(self.root, self.database)
        native.memory_sync(self.root, self.database)
        native.memory_query(self.database, "SELECT count(*) FROM documents", 10)


def main():
    folder, seconds, watchdog = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    faulthandler.dump_traceback_later(watchdog, exit=True)
    ascii_project = write_project(os.path.join(folder, "plain"), "")
    wide_project = write_project(os.path.join(folder, "wide"), "é")
    shared, records, memory = SharedBatch(), Records(folder), Memory(folder)
    jobs = {
        "check (ASCII)": lambda rounds: check_loop(ascii_project, rounds),
        "check (beyond ASCII)": lambda rounds: check_loop(wide_project, rounds),
        "wide batches": wide_batches,
        "narrow batches": narrow_batches,
        "shared batch": shared.evaluate,
        "records": records.exchange,
        "memory": memory.index,
    }
    counts, failures = {}, []
    deadline = time.monotonic() + seconds
    start = threading.Barrier(len(jobs))

    def run(name, job):
        rounds = 0
        try:
            start.wait()
            while time.monotonic() < deadline:
                job(rounds)
                rounds += 1
        except BaseException:  # noqa: BLE001 - reported below
            failures.append(f"{name}:\n{traceback.format_exc()}")
        counts[name] = rounds

    threads = [threading.Thread(target=run, args=item) for item in jobs.items()]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    print(", ".join(f"{name} {count}" for name, count in counts.items()))
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
