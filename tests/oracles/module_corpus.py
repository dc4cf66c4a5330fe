"""Runs a per-file check of the module over the standard library of CPython 3.12 and of 3.13.

The driver (run without --corpus, under any interpreter) starts the script again under each
required interpreter, so that every interpreter's own `ast` and `tokenize` judge its own library
through the same module file. There, the library's files are read as Python reads source files
(`tokenize.open`: coding cookie, byte-order mark) and shared among worker processes.
"""

import argparse
import multiprocessing
import os
import subprocess
import sys
import sysconfig
import tokenize
import warnings

from python_interpreters import find_interpreters

REQUIRED_MINORS = (12, 13)
SHOWN_DIFFERENCES = 20


def drive(script):
    interpreters = find_interpreters()
    missing = [minor for minor in REQUIRED_MINORS if minor not in interpreters]
    if missing:
        print("missing interpreters: " + ", ".join(f"3.{minor}" for minor in missing))
        return 1
    failed = False
    for minor in REQUIRED_MINORS:
        run = subprocess.run([interpreters[minor], script, "--corpus"], text=True,
                             capture_output=True)
        sys.stdout.write(run.stdout)
        sys.stderr.write(run.stderr)
        failed = failed or run.returncode != 0
    return 1 if failed else 0


def library_files():
    library = sysconfig.get_paths()["stdlib"]
    files = []
    for folder, _, names in os.walk(library):
        files.extend(os.path.join(folder, name) for name in names if name.endswith(".py"))
    return sorted(files)


def read_source(path):
    """The file's text as Python decodes a source file, or None when it cannot be decoded."""
    try:
        with tokenize.open(path) as handle:
            return handle.read()
    except (SyntaxError, UnicodeDecodeError, ValueError):
        return None


def check_files(job):
    check, paths = job
    warnings.simplefilter("ignore")
    counts = {}
    differences = []
    for path in paths:
        source = read_source(path)
        outcome, difference = ("undecodable", None) if source is None else check(source)
        counts[outcome] = counts.get(outcome, 0) + 1
        if difference is not None:
            differences.append(f"{path}: {difference}")
    return counts, differences


def check_corpus(name, check):
    files = library_files()
    workers = max(1, min(len(os.sched_getaffinity(0)), 8))
    jobs = [(check, files[i::workers]) for i in range(workers)]
    with multiprocessing.Pool(workers) as pool:
        results = pool.map(check_files, jobs)
    counts = {}
    for partial, _ in results:
        for outcome, count in partial.items():
            counts[outcome] = counts.get(outcome, 0) + count
    differences = sorted(d for _, found in results for d in found)
    version = "%d.%d.%d" % sys.version_info[:3]
    tally = ", ".join(f"{count} {outcome}" for outcome, count in sorted(counts.items()))
    print(f"{name}, CPython {version}: {len(files)} files ({tally}), "
          f"{len(differences)} differences")
    for difference in differences[:SHOWN_DIFFERENCES]:
        print("  " + difference)
    return 1 if differences or not counts.get("compared") else 0


def main(name, check, description):
    """`check(source) -> (outcome, difference or None)`, outcome "compared" when it compared."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--corpus", action="store_true",
                        help="check this interpreter's library only")
    arguments = parser.parse_args()
    if arguments.corpus:
        return check_corpus(name, check)
    return drive(os.path.abspath(sys.argv[0]))
