"""Memory index rebuilds of generated memories: documents per second through `memory_rebuild`,
the time of each phase and the peak memory of the process, against the raw insert rate of the
same rows written by Python's `sqlite3` into a database of the same schema, with the same
settings, in one transaction.

    scripts/bench memory_rebuild.py [DOCUMENTS ...]

The phase split comes from build/bench/bench_memory_rebuild_phases (set TOVRA_BUILD_DIR when
the build folder is elsewhere), in elapsed time and in processor time of the process (every
thread: loading runs on all workers); on a busy machine the processor times are the steadier."""

import os
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python", "memory"))
from memory_trees import write_memory  # noqa: E402

import tovra._native as native  # noqa: E402

BUILD = os.environ.get("TOVRA_BUILD_DIR", os.path.join(HERE, "..", "build"))
PHASES = os.path.join(BUILD, "bench", "bench_memory_rebuild_phases")
CHILD = ("import sys, time, tovra._native as n; started = time.perf_counter(); "
         "n.memory_rebuild(sys.argv[1], sys.argv[2]); print(time.perf_counter() - started)")
TABLES = ["documents", "_document_keys", "sections", "_list_items", "tags", "skill_files", "links"]
RUNS = 3
PROCESSORS = os.sched_getaffinity(0)
ONE_PROCESSOR = {min(PROCESSORS)}


def run_child(command, processors=None):
    """Runs a command, on the given processors only when given; returns (seconds, peak resident
    kilobytes, standard output)."""
    started = time.perf_counter()
    pin = None if processors is None else (lambda: os.sched_setaffinity(0, processors))
    child = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, preexec_fn=pin)
    output = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - started
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise RuntimeError(f"{command[0]} failed")
    return seconds, usage.ru_maxrss, output


def best(runs):
    return min(runs, key=lambda run: run[0])


def best_call(runs):
    """The run whose rebuild call (the time it printed) was the fastest."""
    return min(runs, key=lambda run: float(run[2]))


def raw_insert_rate(index):
    """Copies every row of the index into a fresh database of the same schema with executemany,
    in one transaction with the build's settings (foreign keys unenforced: the build checks the
    references itself, the copy not at all); returns (rows, seconds, processor seconds of the
    thread)."""
    source = sqlite3.connect(index)
    rows = {table: source.execute(f"SELECT * FROM {table}").fetchall() for table in TABLES}
    source.close()
    with tempfile.TemporaryDirectory() as folder:
        target = sqlite3.connect(os.path.join(folder, "copy.db"), isolation_level=None)
        target.executescript("PRAGMA foreign_keys = OFF; PRAGMA journal_mode = OFF; "
                             "PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY; "
                             "PRAGMA page_size = 16384;")
        target.executescript("BEGIN DEFERRED;\n" + native.memory_schema_sql())
        started = time.perf_counter()
        started_thread = time.thread_time()
        for table in TABLES:
            if rows[table]:
                marks = ", ".join("?" * len(rows[table][0]))
                target.executemany(f"INSERT INTO {table} VALUES ({marks})", rows[table])
        target.execute("COMMIT")
        seconds = time.perf_counter() - started
        thread_seconds = time.thread_time() - started_thread
        target.close()
    return sum(len(values) for values in rows.values()), seconds, thread_seconds


def measure(documents):
    with tempfile.TemporaryDirectory() as top:
        root = os.path.join(top, "repo")
        write_memory(root, documents, seed=11, links_per_document=30)
        database = os.path.join(top, "index", "memory.db")
        rebuild = [sys.executable, "-c", CHILD, root, database]
        module = best_call([run_child(rebuild) for _ in range(RUNS)])
        one_core = best_call([run_child(rebuild, ONE_PROCESSOR) for _ in range(RUNS)])
        phases_run = best([run_child([PHASES, root, database]) for _ in range(RUNS)])
        phases = dict(item.split("=") for item in phases_run[2].split())
        rows, raw_seconds, raw_thread_seconds = raw_insert_rate(database)
    writing = ("rows", "skill_files", "links", "commit")
    ours = sum(float(phases[key]) for key in writing)
    # The writing threads' own processor time (the build's thread and the one that writes the
    # list items beside it): neither the load of the machine nor the next batch, loaded on
    # other threads while the rows are written, adds to it. It is the work the rows cost, not
    # the time they take: the elapsed rate above is the speed.
    ours_writer = sum(float(phases["writer_" + key]) for key in writing)
    print(f"\n{documents} documents ({phases['sections']} sections, {phases['list_items']} list "
          f"items, {phases['links_written']} links, {phases['tags']} tags):")
    call, call_one = float(module[2]), float(one_core[2])
    print(f"  memory_rebuild on {len(PROCESSORS)} processors: {call:.3f} s, "
          f"{documents / call:.0f} documents/s, peak memory {module[1] / 1024:.1f} MiB "
          f"(whole process {module[0]:.3f} s)")
    print(f"  memory_rebuild on one processor: {call_one:.3f} s, {documents / call_one:.0f} "
          f"documents/s, peak memory {one_core[1] / 1024:.1f} MiB "
          f"(whole process {one_core[0]:.3f} s)")
    order = ["discovery", "loading", "rows", "skill_files", "graph", "links", "diagnostics",
             "commit", "publication"]
    for label, prefix in (("phases", ""), ("processor", "cpu_")):
        total = float(phases[prefix + "total"])
        print(f"  {label}: " + ", ".join(
            f"{name} {float(phases[prefix + name]):.3f} s "
            f"({100 * float(phases[prefix + name]) / total:.0f}%)" for name in order))
    built = [name for name in order if "writer_" + name in phases]
    print("  writing threads: " + ", ".join(
        f"{name} {float(phases['writer_' + name]):.3f} s" for name in built))
    print(f"  rows written: {rows} in {ours:.3f} s = {rows / ours:.0f} rows/s; Python sqlite3 "
          f"executemany of the same rows: {raw_seconds:.3f} s = {rows / raw_seconds:.0f} rows/s; "
          f"ratio {raw_seconds / ours:.2f}")
    print(f"  in processor time of the writing threads: ours {ours_writer:.3f} s = "
          f"{rows / ours_writer:.0f} rows/s, sqlite3 {raw_thread_seconds:.3f} s = "
          f"{rows / raw_thread_seconds:.0f} rows/s, ratio {raw_thread_seconds / ours_writer:.2f}")


def main():
    sizes = [int(value) for value in sys.argv[1:]] or [1000, 10000]
    for documents in sizes:
        measure(documents)


if __name__ == "__main__":
    main()
