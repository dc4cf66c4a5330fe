"""A check over a source corpus: the batch alone, the front end's loop, and the result cache.

Reads every `.py` file below the roots (default: the running interpreter's standard library) as
Python decodes source files and keeps those that CPython's `ast.parse` accepts. Times, best of
three, in the same run:

- `ast.parse` of every source in turn (CPython's parser, one thread): the peer;
- the batch: each source one request of a single batch selecting every rule code of the
  catalogue (`native_rule_fact_families`), `plan_native_execution_batch` plus
  `evaluate_native_execution_batch` (then the release of the batch and the findings, apart),
  with what each stage cost in the first round and in the fastest: processor time, the calling
  thread's share of it (it turns findings into Python values while the workers evaluate) and
  page faults (of the process and of the calling thread), figures that hold on a busy machine;
- the loop: the sources written (as UTF-8) into a temporary project, src/lib/..., and checked as
  the front end checks it (tests/python/support/front_end), every code of the catalogue selected:
  walk and hash, read, plan the owners of the codes (the layout of a domain or a scope is judged
  by one file of it), plan the batch, answer its project questions from the disk, evaluate; with
  the time of each stage, wall and processor (all threads of the process);

the batch and the loop each in a child process bound to one processor (the worker pool then has
one thread) and in one that may use them all. Then a cold check of the project (nothing stored:
owners, generation plan, batch, answers, evaluation, publication of every file, stored output)
against a warm one that replays the stored output, in the same child; then the warm check alone
in fresh processes, one each, as a check from the command line replays (best of three, with its
replay stage, processor time and page faults). The cold check selects the core codes only: the
cache keeps no framework-pack finding, so a project with one never replays.

Usage: scripts/bench --python 3.13 check_batch.py [ROOT ...]
"""

import ast
import json
import os
import resource
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import time
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python", "support"))

from sources import parseable_sources, write_project  # noqa: E402
from timing import best_times, cores  # noqa: E402

# Limits and naming contracts as a project might set them, so that the rules that read them work.
THRESHOLDS = {"max_statements": 50, "max_distinct_calls": 20, "max_locals": 15,
              "max_arguments": 6, "max_statements_global": 60, "max_positional_args": 4,
              "max_file_lines": 1000, "max_script_entrypoint_lines": 100}
CONTRACTS = [("is_*", "returns-bool"), ("has_*", "returns-bool"), ("get_*", "returns-value"),
             ("iter_*", "returns-iterator"), ("set_*", "no-return")]
ROUNDS = 3


def usage():
    """(wall seconds, process processor seconds, calling thread's processor seconds, minor page
    faults of the process, those of the calling thread): what a stage costs, read before and
    after it."""
    process = resource.getrusage(resource.RUSAGE_SELF)
    thread = resource.getrusage(resource.RUSAGE_THREAD)
    return (time.perf_counter(), process.ru_utime + process.ru_stime,
            thread.ru_utime + thread.ru_stime, process.ru_minflt, thread.ru_minflt)


def batch_requests(sources):
    """One request of a batch for each source, every code of the catalogue selected."""
    import tovra._native as native

    codes = [code for code, _ in native.native_rule_fact_families()]
    rest = ([], [], {}, [], "", {}, [])
    return [(text, codes, "root", None, True, THRESHOLDS, f"src/pkg/m{i}.py", CONTRACTS,
             ["pkg", f"m{i}.py"], True, "pkg", rest)
            for i, text in enumerate(sources)]


def batch_run(roots):
    """In the child: times plan plus evaluate of one batch, and the two apart; with the processor
    time, the calling thread's share of it and the page faults of each stage in the first round
    (a fresh process, as a check from the command line runs) and in the fastest."""
    import tovra._native as native

    requests = batch_requests(parseable_sources(roots))
    minor = sys.version_info.minor
    rounds = []
    findings = 0
    for _ in range(ROUNDS):
        start = usage()
        batch, _, _ = native.plan_native_execution_batch(requests, [], [], 3, minor)
        planned = usage()
        results = native.evaluate_native_execution_batch(batch, [{} for _ in requests])
        done = usage()
        findings = sum(len(r) for r in results)
        # Dropped here, not when the next round replaces them, so that no round's plan or
        # evaluation pays for taking apart the batch and the findings of the round before.
        del batch, results
        released = usage()
        rounds.append({stage: [b - a for a, b in zip(before, after)]
                       for stage, before, after in (("plan", start, planned),
                                                    ("evaluate", planned, done),
                                                    ("release", done, released),
                                                    ("total", start, done))})
    timings = {stage: min(r[stage][0] for r in rounds) for stage in ("plan", "evaluate", "total")}
    fastest = min(rounds, key=lambda r: r["total"][0])
    return {"timings": timings, "findings": findings, "first": rounds[0], "fastest": fastest}


def stage_costs(label, stages):
    """One line of what each stage of a round cost besides its time."""
    return (f"    {label}: " + "; ".join(
        f"{stage} {wall:.3f} s, processor {cpu:.3f} s (calling thread {own:.3f} s), "
        f"{int(faults)} page faults ({int(own_faults)} on the calling thread)"
        for stage, (wall, cpu, own, faults, own_faults) in stages.items() if stage != "total"))


def loop_project(root):
    from front_end.check import Project

    return Project(root, "lib", includes=["src/**"], framework_pack=True,
                   target=sys.version_info[:2])


def loop_run(root):
    """In the child: the front end's loop up to the findings, every code for every file."""
    import tovra._native as native
    from front_end.check import answer_batch, owned_codes, plan_batch, walk_and_hash
    from front_end.sources import read_sources

    best = {}
    findings = 0
    for _ in range(ROUNDS):
        # A project of its own each round: it keeps what it worked out about each path.
        project = loop_project(root)
        marks = [("start", time.perf_counter(), time.process_time())]

        def mark(stage):
            marks.append((stage, time.perf_counter(), time.process_time()))

        files = walk_and_hash(root)
        paths = [path for path, _ in files]
        mark("walk and hash")
        sources, _ = read_sources(root, paths)
        mark("read")
        codes = owned_codes(project, paths)
        mark("owners")
        batch, questions, _ = plan_batch(project, sources, codes, paths)
        mark("plan batch")
        answers = [answer for answer, _ in
                   answer_batch(project, batch, paths, questions, paths)]
        mark("answer questions")
        results = native.evaluate_native_execution_batch(batch, answers)
        mark("evaluate")
        findings = sum(len(r) for r in results)
        spans = {stage: (wall - marks[i][1], cpu - marks[i][2])
                 for i, (stage, wall, cpu) in enumerate(marks[1:])}
        spans["total"] = (marks[-1][1] - marks[0][1], marks[-1][2] - marks[0][2])
        del batch, results
        for stage, span in spans.items():
            old = best.get(stage, (float("inf"), float("inf")))
            best[stage] = (min(old[0], span[0]), min(old[1], span[1]))
    return {"stages": best, "findings": findings, "files": len(paths)}


def cache_run(root):
    """In the child: a cold check (no store) against a warm one that replays it."""
    from front_end.check import Project, check

    project = Project(root, "lib", includes=["src/**"], target=sys.version_info[:2])
    best = {"cold": float("inf"), "replay": float("inf")}
    processor = dict(best)
    stages = {}
    for _ in range(ROUNDS):
        shutil.rmtree(os.path.join(root, ".tovra"), ignore_errors=True)
        start, start_cpu = time.perf_counter(), time.process_time()
        cold = check(project)
        middle, middle_cpu = time.perf_counter(), time.process_time()
        warm = check(project)
        end, end_cpu = time.perf_counter(), time.process_time()
        if not warm.replayed or cold.mode != "cold":
            raise SystemExit("the warm check did not replay the cold one")
        if middle - start < best["cold"]:
            stages = {"cold": cold.stages, "replay": warm.stages}
        best["cold"] = min(best["cold"], middle - start)
        best["replay"] = min(best["replay"], end - middle)
        processor["cold"] = min(processor["cold"], middle_cpu - start_cpu)
        processor["replay"] = min(processor["replay"], end_cpu - middle_cpu)
    size = os.path.getsize(os.path.join(root, ".tovra", "cache", "v4.db"))
    return {"timings": best, "processor": processor, "stages": stages,
            "published": cold.published[0], "findings": sum(map(len, cold.faults.values())),
            "output": len(cold.output), "store": size}


def fresh_replay_run(root):
    """In the child: one check of the project stored by the cache child, which replays, as a check
    from the command line does in a process of its own: its time, processor time and page faults,
    with the replay's own stage."""
    from front_end.check import Project, check

    project = Project(root, "lib", includes=["src/**"], target=sys.version_info[:2])
    start = usage()
    run = check(project)
    end = usage()
    if not run.replayed:
        raise SystemExit("the check in a fresh process did not replay")
    wall, processor, _, faults, _ = (b - a for a, b in zip(start, end))
    return {"wall": wall, "processor": processor, "faults": faults,
            "replay": dict(run.stages)["replay"]}


def child(mode, argument, processors):
    def bind():
        if processors is not None:
            os.sched_setaffinity(0, processors)

    run = subprocess.run([sys.executable, __file__, "--child", mode, *argument],
                         capture_output=True, text=True, preexec_fn=bind, check=False)
    if run.returncode != 0:
        raise SystemExit(f"{mode} child failed:\n{run.stderr}")
    return json.loads(run.stdout)


def parse_each(sources):
    """`ast.parse` of each source, each tree dropped before the next, as the checks drop
    theirs: kept alive, two thousand trees make the collector walk them all again and again."""
    for text in sources:
        ast.parse(text)


def main():
    warnings.simplefilter("ignore")
    if sys.argv[1:2] == ["--child"]:
        mode, rest = sys.argv[2], sys.argv[3:]
        run = {"batch": batch_run, "loop": lambda r: loop_run(r[0]),
               "cache": lambda r: cache_run(r[0]),
               "fresh_replay": lambda r: fresh_replay_run(r[0])}[mode](rest)
        run["processors"] = cores()
        print(json.dumps(run))
        return
    roots = sys.argv[1:] or [sysconfig.get_paths()["stdlib"]]
    sources = parseable_sources(roots)
    megabytes = sum(len(t.encode("utf-8", "surrogatepass")) for t in sources) / 1e6
    print(f"{len(sources)} sources, {megabytes:.1f} MB, Python {sys.version.split()[0]}, "
          f"{cores()} processors")
    best = best_times({"ast.parse": lambda _: parse_each(sources)}, ROUNDS)
    cpython = best["ast.parse"][0]
    print(f"ast.parse, one by one                    {cpython:7.3f} s  "
          f"{megabytes / cpython:7.1f} MB/s")
    first = min(os.sched_getaffinity(0))
    for label, processors in (("one core", {first}), ("all cores", None)):
        result = child("batch", roots, processors)
        t = result["timings"]
        print(f"batch plan + evaluate, {label:<9}         {t['total']:7.3f} s  "
              f"{megabytes / t['total']:7.1f} MB/s  {cpython / t['total']:5.1f}x ast.parse  "
              f"(plan {t['plan']:.3f} s, evaluate {t['evaluate']:.3f} s, "
              f"{result['findings']} findings)")
        print(stage_costs("first round", result["first"]))
        print(stage_costs("fastest round", result["fastest"]))
    with tempfile.TemporaryDirectory(prefix="tovra-check-bench-") as folder:
        root = write_project(roots, folder)
        for label, processors in (("one core", {first}), ("all cores", None)):
            result = child("loop", [root], processors)
            stages = result["stages"]
            wall, cpu = stages.pop("total")
            print(f"walk + hash + plan + evaluate, {label:<9} {wall:7.3f} s  "
                  f"{megabytes / wall:7.1f} MB/s  {cpython / wall:5.1f}x ast.parse  "
                  f"(processor {cpu:.3f} s, {result['files']} files, "
                  f"{result['findings']} findings)")
            print("    seconds (processor): " + ", ".join(
                f"{stage} {span[0]:.3f} ({span[1]:.3f})" for stage, span in stages.items()))
        result = child("cache", [root], None)
        t, p = result["timings"], result["processor"]
        print(f"cold check, core codes, all cores        {t['cold']:7.3f} s  "
              f"(processor {p['cold']:.3f} s; {result['published']} results published, "
              f"{result['findings']} findings, {result['output'] / 1e6:.1f} MB of output, "
              f"store {result['store'] / 1e6:.1f} MB)")
        print(f"warm check replaying it                  {t['replay']:7.3f} s  "
              f"{t['cold'] / t['replay']:5.1f}x faster  (processor {p['replay']:.3f} s, "
              f"{p['cold'] / p['replay']:.1f}x less)")
        for run, stages in result["stages"].items():
            print(f"    {run}: " + ", ".join(f"{stage} {seconds:.3f} s"
                                             for stage, seconds in stages))
        fresh = [child("fresh_replay", [root], None) for _ in range(ROUNDS)]
        best = min(fresh, key=lambda r: r["wall"])
        print(f"warm check in a fresh process            {best['wall']:7.3f} s  "
              f"{t['cold'] / best['wall']:5.1f}x faster  (replay {best['replay']:.3f} s, "
              f"processor {best['processor']:.3f} s, {best['faults']} page faults; "
              f"all rounds " + ", ".join(f"{r['wall']:.3f}" for r in fresh) + " s)")


if __name__ == "__main__":
    main()
