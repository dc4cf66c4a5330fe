"""What the result cache costs a check, and what it saves: a cold check, a one-file edit check and
a replay of the front end's loop (tests/python/support/front_end), stage by stage, beside the
evaluation of the same run.

Two projects, every core code selected, each check in a process of its own that may use every
processor, as a check from the command line runs:

- a source corpus (default: the running interpreter's standard library) written out as one
  project, src/lib/... (the files `ast.parse` accepts);
- a generated project of about 400 files (tests/python/support/generated_project.py: domains,
  leaf packages, role modules, imports across domains, a tests/ tree).

Each round removes the cache, checks the project cold, appends a function to one file and checks
it again (the edit check: plan, evaluate the edited file and the owners of the project-wide codes,
publish, store), checks it once more unchanged (a replay), and puts the file back. Printed, per
stage, the fastest of the rounds (wall seconds) and its share of its check, the three cache calls
(`cache_plan_generation`, `cache_publish_generation`, `cache_store_check_output`) among the
loop's own stages; then the processor time of each check, the sizes of the records that hold the
whole project, and the two ratios the cache answers for: the cold publication against the
evaluation, and the edit check against the cold check.

Usage: scripts/bench --python 3.13 check_cache.py [--rounds N] [ROOT ...]
"""

import argparse
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import sysconfig
import tempfile
import time
import warnings
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python", "support"))

from sources import write_project  # noqa: E402
from timing import cores  # noqa: E402

CALLS = {"plan generation": "cache_plan_generation", "publish": "cache_publish_generation",
         "store output": "cache_store_check_output"}
GENERATED_DOMAINS = 41  # about 400 files
EDIT = "\n\ndef edited_for_the_benchmark(value):\n    return value\n"


def project_of(kind, root):
    from front_end.check import Project

    if kind == "corpus":
        return Project(root, "lib", includes=["src/**"], target=sys.version_info[:2])
    return Project(root, "app", target=sys.version_info[:2])


def child_check(kind, root):
    """In the child: one check of the project, as a check from the command line runs it in a
    process of its own; its stages, processor time and what it did."""
    from front_end.check import check

    project = project_of(kind, root)
    started = time.process_time()
    run = check(project)
    processor = time.process_time() - started
    stages = {}
    for name, seconds in run.stages:
        stages[name] = stages.get(name, 0.0) + seconds
    stages["total"] = sum(seconds for _, seconds in run.stages)
    stages["processor"] = processor
    return {"stages": stages, "replayed": run.replayed, "mode": run.mode,
            "evaluated": len(run.evaluated), "findings": sum(map(len, run.faults.values())),
            "codes": len(project.codes)}


def record_sizes(root):
    """The stored and the document size of the records a generation holds once."""
    database = sqlite3.connect(os.path.join(root, ".tovra", "cache", "v4.db"))
    sizes = {}
    try:
        for key, data in database.execute(
                "SELECT key, data FROM records WHERE key NOT LIKE 'results/%'"):
            marker = b"tovra-zlib-v1\0"
            document = zlib.decompress(data[len(marker):]) if data.startswith(marker) else data
            sizes[key] = (len(data), len(document))
        count, stored = database.execute(
            "SELECT count(*), sum(length(data)) FROM records WHERE key LIKE 'results/%'").fetchone()
        sizes["results/"] = (stored or 0, count)
    finally:
        database.close()
    return sizes


def measure(kind, root, rounds):
    """Rounds of a cold check, a one-file edit check and a replay, each in a fresh process; the
    fastest of each stage over the rounds."""
    edited = sorted(path for path in project_files(root) if not path.endswith("__init__.py"))
    edited = edited[len(edited) // 2]
    full = os.path.join(root, edited)
    with open(full, encoding="utf-8") as stream:
        original = stream.read()
    best, runs = {}, {}
    for _ in range(rounds):
        shutil.rmtree(os.path.join(root, ".tovra"), ignore_errors=True)
        try:
            for step in ("cold", "edit", "replay"):
                if step == "edit":
                    with open(full, "a", encoding="utf-8") as stream:
                        stream.write(EDIT)
                run = child(kind, root)
                if (step, run["mode"], run["replayed"]) not in (("cold", "cold", False),
                                                                  ("edit", "edit", False),
                                                                  ("replay", None, True)):
                    raise SystemExit(f"the {step} check ran as {run['mode']}")
                runs[step] = run
                kept = best.setdefault(step, {})
                for name, value in run["stages"].items():
                    kept[name] = min(kept.get(name, float("inf")), value)
            sizes = record_sizes(root)
        finally:
            with open(full, "w", encoding="utf-8") as stream:
                stream.write(original)
    return {"checks": best, "files": len(project_files(root)),
            "findings": runs["cold"]["findings"], "codes": runs["cold"]["codes"],
            "edited": edited, "evaluated": runs["edit"]["evaluated"], "sizes": sizes}


def project_files(root):
    found = []
    for folder, folders, names in os.walk(root):
        folders[:] = [name for name in folders if not name.startswith(".")]
        found += [os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                  for name in names if name.endswith(".py")]
    return found


def child(kind, root):
    run = subprocess.run([sys.executable, __file__, "--child", kind, root],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise SystemExit(f"{kind} check failed:\n{run.stderr}")
    return json.loads(run.stdout)


def show(title, result):
    checks = result["checks"]
    cold, edit, replay = checks["cold"], checks["edit"], checks["replay"]
    print(f"\n{title}: {result['files']} files, {result['codes']} codes, "
          f"{result['findings']} findings; edited {result['edited']} "
          f"({result['evaluated']} files evaluated)")
    print(f"  {'stage':<44}{'cold check':>20}{'one-file edit':>20}")
    names = [name for name in cold if name not in ("total", "processor")]
    names += [name for name in edit if name not in names and name not in ("total", "processor")]
    for name in names:
        label = f"{name} ({CALLS[name]})" if name in CALLS else name
        cells = []
        for run in (cold, edit):
            seconds = run.get(name)
            cells.append(" " * 20 if seconds is None else
                         f"{seconds:8.3f} s {seconds / run['total']:6.1%}  ")
        print(f"  {label:<44}{cells[0]}{cells[1]}")
    print(f"  {'total (wall)':<44}{cold['total']:8.3f} s {'':9}{edit['total']:8.3f} s")
    print(f"  {'processor (all threads)':<44}{cold['processor']:8.3f} s {'':9}"
          f"{edit['processor']:8.3f} s")
    print(f"  replay of the unchanged tree: {replay['total']:.3f} s")
    sizes = result["sizes"]
    print("  records that hold the whole project, stored (document) size: "
          + ", ".join(f"{key} {stored / 1e6:.2f} MB ({decoded / 1e6:.1f} MB)"
                      for key, (stored, decoded) in sizes.items()
                      if key in ("collection.json", "output.json", "index.json",
                                 "dependencies.json"))
          + f"; {sizes['results/'][1]} result records {sizes['results/'][0] / 1e6:.2f} MB")
    evaluation = cold["evaluate"]
    print(f"  cold publication / evaluation: {cold['publish'] / evaluation:.2f} "
          f"({cold['publish']:.3f} s / {evaluation:.3f} s)")
    print(f"  edit check / cold check: {edit['total'] / cold['total']:.2f} "
          f"({edit['total']:.3f} s / {cold['total']:.3f} s)")


def main():
    warnings.simplefilter("ignore")
    if sys.argv[1:2] == ["--child"]:
        print(json.dumps(child_check(sys.argv[2], sys.argv[3])))
        return
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("roots", nargs="*")
    arguments = parser.parse_args()
    roots = arguments.roots or [sysconfig.get_paths()["stdlib"]]
    print(f"Python {sys.version.split()[0]}, {cores()} processors, fastest of "
          f"{arguments.rounds} rounds")
    from generated_project import GeneratedProject

    with tempfile.TemporaryDirectory(prefix="tovra-cache-bench-") as folder:
        corpus = write_project(roots, os.path.join(folder, "corpus"))
        show(f"corpus {', '.join(roots)} in src/lib", measure("corpus", corpus, arguments.rounds))
        generated = os.path.join(folder, "generated", "project")
        GeneratedProject(generated, seed=5, domains=GENERATED_DOMAINS)
        show("generated project", measure("generated", generated, arguments.rounds))


if __name__ == "__main__":
    main()
