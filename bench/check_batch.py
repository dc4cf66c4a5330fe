"""One check batch over a source corpus: plan plus evaluate, on one core and on all cores.

Reads every `.py` file below the roots (default: the running interpreter's standard library) as
Python decodes source files, keeps those that CPython's `ast.parse` accepts, and makes each one
request of a single batch that selects every rule code of the catalogue
(`native_rule_fact_families`). Times, best of three, in the same run:

- `ast.parse` of every source in turn (CPython's parser, one thread), the peer;
- `plan_native_execution_batch` plus `evaluate_native_execution_batch`, in a child process bound
  to one processor (the worker pool then has one thread) and in one that may use them all.

Usage: PYTHONPATH=build/python python3.13 bench/check_batch.py [ROOT ...]
"""

import ast
import json
import os
import subprocess
import sys
import sysconfig
import time
import warnings

from sources import parseable_sources
from timing import best_times, cores


# Limits and naming contracts as a project might set them, so that the rules that read them work.
THRESHOLDS = {"max_statements": 50, "max_distinct_calls": 20, "max_locals": 15,
              "max_arguments": 6, "max_statements_global": 60, "max_positional_args": 4,
              "max_file_lines": 1000, "max_script_entrypoint_lines": 100}
CONTRACTS = [("is_*", "returns-bool"), ("has_*", "returns-bool"), ("get_*", "returns-value"),
             ("iter_*", "returns-iterator"), ("set_*", "no-return")]


def check_run(roots):
    """In the child: times plan plus evaluate, and the two apart; prints JSON."""
    import tovra._native as native

    codes = [code for code, _ in native.native_rule_fact_families()]
    rest = ([], [], {}, [], "", {}, [])
    requests = [(text, codes, "root", None, True, THRESHOLDS, f"src/pkg/m{i}.py", CONTRACTS,
                 ["pkg", f"m{i}.py"], True, "pkg", rest)
                for i, text in enumerate(parseable_sources(roots))]
    minor = sys.version_info.minor
    timings = {"plan": float("inf"), "evaluate": float("inf"), "total": float("inf")}
    findings = 0
    for _ in range(3):
        start = time.perf_counter()
        batch, _, _ = native.plan_native_execution_batch(requests, [], [], 3, minor)
        planned = time.perf_counter()
        results = native.evaluate_native_execution_batch(batch, [{} for _ in requests])
        done = time.perf_counter()
        timings["plan"] = min(timings["plan"], planned - start)
        timings["evaluate"] = min(timings["evaluate"], done - planned)
        timings["total"] = min(timings["total"], done - start)
        findings = sum(len(r) for r in results)
    print(json.dumps({"timings": timings, "findings": findings, "processors": cores()}))


def child(roots, processors):
    def bind():
        if processors is not None:
            os.sched_setaffinity(0, processors)

    run = subprocess.run([sys.executable, __file__, "--child", *roots], capture_output=True,
                         text=True, preexec_fn=bind, check=True)
    return json.loads(run.stdout)


def main():
    warnings.simplefilter("ignore")
    if sys.argv[1:2] == ["--child"]:
        check_run(sys.argv[2:])
        return
    roots = sys.argv[1:] or [sysconfig.get_paths()["stdlib"]]
    sources = parseable_sources(roots)
    megabytes = sum(len(t.encode("utf-8", "surrogatepass")) for t in sources) / 1e6
    print(f"{len(sources)} sources, {megabytes:.1f} MB, Python {sys.version.split()[0]}, "
          f"{cores()} processors")
    best = best_times({"ast.parse": lambda _: [ast.parse(t) for t in sources]}, 3)
    cpython = best["ast.parse"][0]
    print(f"ast.parse, one by one            {cpython:7.3f} s  {megabytes / cpython:7.1f} MB/s")
    first = min(os.sched_getaffinity(0))
    for label, processors in (("one core", {first}), ("all cores", None)):
        result = child(roots, processors)
        t = result["timings"]
        print(f"plan + evaluate, {label:<9}       {t['total']:7.3f} s  "
              f"{megabytes / t['total']:7.1f} MB/s  {cpython / t['total']:5.1f}x ast.parse  "
              f"(plan {t['plan']:.3f} s, evaluate {t['evaluate']:.3f} s, "
              f"{result['findings']} findings)")


if __name__ == "__main__":
    main()
