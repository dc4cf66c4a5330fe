"""The memory a process keeps once idle after each of several checks of a source corpus.

Reads every `.py` file below the roots that CPython's `ast.parse` accepts (default: the running
interpreter's standard library) and, in a child process of its own for each side, runs checks one
after another:

- the batch: one batch of every source, every rule code of the catalogue selected, as
  check_batch.py makes it, `plan_native_execution_batch` plus `evaluate_native_execution_batch`,
  then the batch and its findings dropped;
- the peer: `ast.parse` of every source, the trees kept until the last is made, then dropped:
  what the interpreter itself keeps once idle after work of that size (at most 3 checks: each
  takes many times as long as a batch).

After each check the garbage collector runs and the process stays idle for a while (`--idle`
seconds, 10 by default), its resident memory read every 50 ms. Prints, for each check, the
resident memory above what the process held before the first (while the results lived, and at
the end of the idle while), how long after the drop it came within 2 MB of that, and what the
check itself cost: wall and processor time and page faults (a check that follows an idle while
takes back, page by page, the memory given back during it).

Usage: scripts/bench idle_memory.py [--checks N] [--idle SECONDS] [ROOT ...]
"""

import argparse
import ast
import gc
import json
import resource
import subprocess
import sys
import sysconfig
import time

from check_batch import batch_requests
from resident_memory import resident_mb
from sources import parseable_sources
from timing import cores


# Once idle, the memory has settled when it lies within this of what it is at the end.
SETTLED_MB = 2


def batch_check(sources):
    """Returns a function that checks the sources in one batch and keeps its findings."""
    import tovra._native as native

    requests = batch_requests(sources)
    minor = sys.version_info.minor

    def check():
        batch, _, _ = native.plan_native_execution_batch(requests, [], [], 3, minor)
        return batch, native.evaluate_native_execution_batch(batch, [{} for _ in requests])

    return check


def parse_check(sources):
    return lambda: [ast.parse(text) for text in sources]


def side_run(side, roots, checks, idle):
    """In the child: the checks of one side, with the memory and the cost of each."""
    sources = parseable_sources(roots)
    check = {"batch": batch_check, "ast.parse": parse_check}[side](sources)
    gc.collect()
    start = resident_mb()
    rows = []
    for _ in range(checks):
        before = resource.getrusage(resource.RUSAGE_SELF)
        wall = time.perf_counter()
        result = check()
        wall = time.perf_counter() - wall
        after = resource.getrusage(resource.RUSAGE_SELF)
        live = resident_mb()
        del result
        gc.collect()
        dropped = time.perf_counter()
        samples = []
        while not samples or samples[-1][0] < idle:
            samples.append((time.perf_counter() - dropped, resident_mb()))
            time.sleep(0.05)
        final = samples[-1][1]
        settled = next(at for at, resident in samples if resident <= final + SETTLED_MB)
        rows.append({"live": live - start, "idle": final - start, "settled": settled,
                     "wall": wall,
                     "processor": (after.ru_utime + after.ru_stime) -
                                  (before.ru_utime + before.ru_stime),
                     "faults": after.ru_minflt - before.ru_minflt})
    return {"sources": len(sources), "start": start, "rows": rows}


def main():
    if sys.argv[1:2] == ["--child"]:
        side, checks, idle, roots = sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5:]
        print(json.dumps(side_run(side, roots, checks, idle)))
        return
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--checks", type=int, default=10)
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("roots", nargs="*")
    arguments = parser.parse_args()
    roots = arguments.roots or [sysconfig.get_paths()["stdlib"]]
    print(f"Python {sys.version.split()[0]}, {cores()} processors, {arguments.checks} checks, "
          f"{arguments.idle:g} s idle after each")
    for side, checks in (("batch", arguments.checks), ("ast.parse", min(arguments.checks, 3))):
        run = subprocess.run([sys.executable, __file__, "--child", side, str(checks),
                              str(arguments.idle), *roots],
                             capture_output=True, text=True, check=False)
        if run.returncode != 0:
            raise SystemExit(f"{side} child failed:\n{run.stderr}")
        result = json.loads(run.stdout)
        print(f"{side}: {result['sources']} sources, {result['start']:.0f} MB resident before "
              "the first check; MB above that while the results live / once idle (settled "
              "after s), and the check's wall s, processor s, page faults:")
        for number, row in enumerate(result["rows"], 1):
            print(f"    check {number:2}: {row['live']:6.0f} / {row['idle']:5.0f} MB "
                  f"({row['settled']:4.1f} s)   "
                  f"{row['wall']:6.3f} s  {row['processor']:6.3f} s  {row['faults']:8d}")


if __name__ == "__main__":
    main()
