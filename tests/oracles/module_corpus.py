"""Runs a per-file check of the module over the standard library of CPython 3.12 and of 3.13.

The driver (run without --corpus, under any interpreter) starts the script again under each
required interpreter, so that every interpreter's own `ast` and `tokenize` judge its own library
through the same module file. There, the library's files are read as Python reads source files
(`tokenize.open`: coding cookie, byte-order mark) and shared among worker processes.

`--tree DIR` checks the Python files below DIR instead of the libraries, under each interpreter.
An oracle may check a fixed sample of each library unless `--full` is given or TOVRA_FULL=1 is set
in the environment (see `main`), and may take a probe program as its first argument.
"""

import argparse
import ast
import hashlib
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


def drive(script, arguments=()):
    """Runs `script` with `arguments` and --corpus under each required interpreter."""
    interpreters = find_interpreters()
    missing = [minor for minor in REQUIRED_MINORS if minor not in interpreters]
    if missing:
        print("missing interpreters: " + ", ".join(f"3.{minor}" for minor in missing))
        return 1
    failed = False
    for minor in REQUIRED_MINORS:
        run = subprocess.run([interpreters[minor], script, *arguments, "--corpus"], text=True,
                             capture_output=True)
        sys.stdout.write(run.stdout)
        sys.stderr.write(run.stderr)
        failed = failed or run.returncode != 0
    return 1 if failed else 0


def python_files(root):
    files = []
    for folder, _, names in os.walk(root):
        files.extend(os.path.join(folder, name) for name in names if name.endswith(".py"))
    return sorted(files)


def library_files():
    return python_files(sysconfig.get_paths()["stdlib"])


def full_requested(arguments):
    """Whether every file is asked for: `--full`, or TOVRA_FULL=1 (which reaches ctest's runs)."""
    return arguments.full or os.environ.get("TOVRA_FULL") == "1"


def sampled(files, share):
    """About one file in `share`: those whose content's SHA-256, read as a number, is a multiple
    of `share`. The same files on every run and machine, whatever their names or order."""
    chosen = []
    for path in files:
        with open(path, "rb") as handle:
            digest = hashlib.sha256(handle.read()).digest()
        if int.from_bytes(digest[:8], "big") % share == 0:
            chosen.append(path)
    return chosen


def line_offsets(source):
    """The byte offset at which each line starts, lines ending at line feeds."""
    offsets = [0]
    for line in source.encode("utf-8", "surrogatepass").split(b"\n")[:-1]:
        offsets.append(offsets[-1] + len(line) + 1)
    return offsets


_probes = {}


def probe_answer(tool_variable, source):
    """One answer of the probe program named in the environment variable (started once in each
    process, for this interpreter's version): None when it refuses the source, else the fields of
    its line after the leading "a", split at tabs."""
    probe = _probes.get(tool_variable)
    if probe is None:
        probe = subprocess.Popen([os.environ[tool_variable], str(sys.version_info.minor)],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        _probes[tool_variable] = probe
    data = source.encode("utf-8", "surrogatepass")
    probe.stdin.write(b"%d\n" % len(data) + data)
    probe.stdin.flush()
    fields = probe.stdout.readline().decode("utf-8").rstrip("\n").split("\t")
    if fields[0] == "r":
        return None
    if fields[0] != "a":
        raise RuntimeError("the probe tool stopped: " + repr(fields[0]))
    return fields[1:]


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


def check_corpus(name, check, files):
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
    compared = any(outcome.startswith("compared") for outcome in counts)
    return 1 if differences or not compared else 0


def first_difference(path, ours, model):
    """Where two nested values (dicts, lists, tuples) first differ, named by the path to it (keys
    after dots, list positions in brackets); None when they are equal."""
    if ours == model:
        return None
    if isinstance(ours, dict) and isinstance(model, dict) and ours.keys() == model.keys():
        for key in ours:
            found = first_difference(f"{path}.{key}", ours[key], model[key])
            if found:
                return found
    if isinstance(ours, (list, tuple)) and isinstance(model, (list, tuple)):
        for i, (a, b) in enumerate(zip(ours, model)):
            found = first_difference(f"{path}[{i}]", a, b)
            if found:
                return found
        return f"{path}: {len(ours)} items, model {len(model)}"
    return f"{path}: ours {ours!r}, model {model!r}"


def compare_with_model(source, ours, expected):
    """One file's outcome for an oracle that compares the module's facts with a reference model
    over CPython's `ast`: `ours(program)` and `expected(tree, source)` each give a dict from family
    name to that family's facts as plain values. A file that CPython refuses is not compared; one
    that the module refuses is a difference."""
    import tovra._native as native  # only the oracles that compare with a model need the module

    try:
        tree = ast.parse(source)
    except (SyntaxError, ValueError, RecursionError, MemoryError):
        return "refused by CPython", None
    try:
        program = native.parse_program(source, 3, sys.version_info.minor)
    except ValueError as error:
        return "compared", f"refused: {error}"
    mine, model = ours(program), expected(tree, source)
    for family in mine:
        found = first_difference(family, mine[family], model[family])
        if found:
            return "compared", found
    return "compared", None


def tree_main(check_tree, description, sample_share, corpus="the standard library",
              corpus_folder=lambda: sysconfig.get_paths()["stdlib"]):
    """For an oracle that judges a folder as a whole: `check_tree(root, files, label)`.

    Judges `corpus_folder()` (the standard library unless given) under each required interpreter,
    a fixed sample of about one file in `sample_share` unless `--full` is given, or every Python
    file below the folder given with `--tree`."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--corpus", action="store_true",
                        help="judge with this interpreter only")
    parser.add_argument("--tree", metavar="DIR",
                        help=f"judge the Python files below DIR instead of {corpus}")
    parser.add_argument("--full", action="store_true",
                        help=f"judge every file of {corpus}, not a sample")
    arguments = parser.parse_args()
    tree = None if arguments.tree is None else os.path.abspath(arguments.tree)
    if arguments.corpus:
        if tree is not None:
            return check_tree(tree, python_files(tree), tree)
        folder = corpus_folder()
        if full_requested(arguments):
            return check_tree(folder, python_files(folder), folder)
        return check_tree(folder, sampled(python_files(folder), sample_share),
                          f"{folder} (sample of one file in {sample_share})")
    forwarded = ([] if tree is None else ["--tree", tree]) + (["--full"] if arguments.full else [])
    return drive(os.path.abspath(sys.argv[0]), forwarded)


def main(name, check, description, tool_variable=None, sample_share=None):
    """`check(source) -> (outcome, difference or None)`, outcome "compared" (or a text starting
    with it, to count compared files by what they showed) when it compared.

    With `tool_variable`, the oracle takes a probe program as its first argument, found by the
    checks in that environment variable. With `sample_share`, only about one library file in
    `sample_share` is checked (a fixed sample, see `sampled`) unless `--full` is given; a tree
    given with `--tree` is always checked whole."""
    parser = argparse.ArgumentParser(description=description)
    if tool_variable is not None:
        parser.add_argument("tool", help="the probe program")
    parser.add_argument("--corpus", action="store_true",
                        help="check this interpreter's library only")
    parser.add_argument("--tree", metavar="DIR",
                        help="check the Python files below DIR instead of the standard library")
    if sample_share is not None:
        parser.add_argument("--full", action="store_true",
                            help="check every file of the libraries, not a sample")
    arguments = parser.parse_args()
    tree = None if arguments.tree is None else os.path.abspath(arguments.tree)
    full = sample_share is None or full_requested(arguments)
    forwarded = [] if tree is None else ["--tree", tree]
    if tool_variable is not None:
        tool = os.path.abspath(arguments.tool)
        os.environ[tool_variable] = tool
        forwarded.insert(0, tool)
    if arguments.corpus:
        if tree is not None:
            return check_corpus(name, check, python_files(tree))
        if full:
            return check_corpus(name, check, library_files())
        return check_corpus(f"{name} (sample of one file in {sample_share})", check,
                            sampled(library_files(), sample_share))
    if sample_share is not None and arguments.full:
        forwarded.append("--full")
    return drive(os.path.abspath(sys.argv[0]), forwarded)
