"""The front end's loop over a sample of a source corpus, evaluated once, for profiling the rules.

Writes every Nth parseable source below the roots (default: the running interpreter's standard
library) into a temporary project, src/lib/..., as bench/check_batch.py does for all of them, and
runs the loop up to the findings with every code of the catalogue, the framework pack included.
With `--dump FILE` it writes the questions and the findings of every file, one JSON line per file
in path order, so that two builds can be compared byte for byte (with `--keep`, so that the
project's folder is the same). Meant to be run under a profiler, for example

    PYTHONPATH=build/python taskset -c 0 valgrind --tool=callgrind \\
        --toggle-collect='tovra::native::catalogue::evaluate_core_rules*' \\
        PYTHON bench/profile_rules.py --every 8

(PYTHON being the 3.13 interpreter that build/pythons.txt lists), which counts the evaluation of
the rules (fact families forced before it stay outside; those a rule asks for late show up under
the rule as `extract_rows`).

(with `--keep DIR`, a first run without the profiler writes the sample, and the profiled run
only reads it).

Usage: scripts/bench --python 3.13 profile_rules.py [--every N] [--dump FILE] [--keep DIR]
       [ROOT ...]
"""

import argparse
import json
import os
import sys
import sysconfig
import tempfile
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python", "support"))

import tovra._native as native  # noqa: E402
from front_end.check import (Project, answer_batch, owned_codes, plan_batch,  # noqa: E402
                             walk_and_hash)
from front_end.sources import read_sources  # noqa: E402
from sources import write_project  # noqa: E402


def evaluate(root):
    """The project questions and the findings of every file of the project, by path."""
    project = Project(root, "lib", includes=["src/**"], framework_pack=True,
                      target=sys.version_info[:2])
    paths = [path for path, _ in walk_and_hash(root)]
    sources, _ = read_sources(root, paths)
    codes = owned_codes(project, paths)
    batch, questions, _ = plan_batch(project, sources, codes, paths)
    answers = [answer for answer, _ in answer_batch(project, batch, paths, questions, paths)]
    results = native.evaluate_native_execution_batch(batch, answers)
    return {path: (asked, found) for path, asked, found in zip(paths, questions, results)}


def main():
    warnings.simplefilter("ignore")
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--every", type=int, default=8)
    parser.add_argument("--dump")
    parser.add_argument("--keep", metavar="DIR",
                        help="write the sample project into DIR once and reuse it afterwards")
    parser.add_argument("roots", nargs="*")
    args = parser.parse_args()
    roots = args.roots or [sysconfig.get_paths()["stdlib"]]
    if args.keep:
        root = os.path.join(args.keep, "project")
        if not os.path.isdir(root):
            write_project(roots, args.keep, args.every)
        findings = evaluate(root)
    else:
        with tempfile.TemporaryDirectory(prefix="tovra-profile-rules-") as folder:
            findings = evaluate(write_project(roots, folder, args.every))
    total = sum(len(found) for _, found in findings.values())
    print(f"{len(findings)} files, {total} findings")
    if args.dump:
        with open(args.dump, "w", encoding="utf-8", errors="surrogatepass") as out:
            for path in sorted(findings):
                out.write(json.dumps([path, findings[path]], ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
