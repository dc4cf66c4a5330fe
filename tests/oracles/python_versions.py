"""Strict parsing for target versions 3.8 to 3.13 against the real interpreters.

For each target (3, m), a source must be accepted by our strict parse exactly when the 3.m
interpreter's own `ast.parse` accepts it. The sources are the standard-library files (bundled
packages included) of the six interpreters, one copy of each distinct file content.

Judging all of them (about 250 MB) with six interpreters costs over twenty CPU-minutes, so a
deterministic sample is judged: the files our parser refuses for target 3.8 (a syntax error, or a construct that some
of the targets do not accept: where the version table acts) and, to catch a construct we fail to
check, the files we accept for 3.8 (and so for every later target). Each group is taken in the
order of the content digests up to a byte budget. `--all` (or TOVRA_FULL=1) judges every file.

Files are read as bytes: the interpreters parse the bytes, we parse the text they decode to (coding
cookie, byte-order mark); files that do not decode are skipped. The sample is spread over worker
processes, several per interpreter.

Differences that have a known reason outside the version table are listed in KNOWN_DIFFERENCES;
any other difference fails the test. Prints the files, the targets, the agreements, and the
differences by reason.

Usage: python_versions.py [--all] VERSION_PROBE
"""

import argparse
import concurrent.futures
import hashlib
import io
import json
import os
import subprocess
import sys
import tokenize

import python_interpreters

MINORS = (8, 9, 10, 11, 12, 13)
REFUSED_BUDGET = 10_000_000  # bytes of sources that we refuse for 3.8 (about 7 MB today: all)
ACCEPTED_BUDGET = 6_000_000  # bytes of sources that we accept for every target
SHOWN = 20

# Differences with a reason that the version table does not model: (reason, test). A test takes
# the target minor, the interpreter's answer and ours, and says whether the reason explains the
# difference.
KNOWN_DIFFERENCES = [
    ("CPython 3.12.1 fails on the source with an internal error, not a syntax error",
     lambda minor, truth, ours: minor == 12 and ours is None and truth is not None
     and truth.startswith("ValueError: field ")),
]


# ---- interpreters and files ---------------------------------------------------------------------


def find_interpreters():
    """Minor version -> interpreter path, for the target versions."""
    return {minor: path for minor, path in python_interpreters.find_interpreters().items()
            if minor in MINORS}


def library_root(python):
    return subprocess.run(
        [python, "-c", "import sysconfig; print(sysconfig.get_paths()['stdlib'])"],
        capture_output=True, text=True, check=True).stdout.strip()


def distinct_files(roots):
    """digest -> (path, bytes) of every distinct .py file under the roots."""
    files = {}
    for root in roots:
        for folder, folders, names in os.walk(root):
            folders.sort()
            for name in sorted(names):
                if not name.endswith(".py"):
                    continue
                path = os.path.join(folder, name)
                try:
                    with open(path, "rb") as handle:
                        data = handle.read()
                except OSError:
                    continue
                files.setdefault(hashlib.sha256(data).hexdigest(), (path, data))
    return files


def decoded(data):
    """The text Python reads from a source file's bytes, or None."""
    try:
        encoding, _ = tokenize.detect_encoding(io.BytesIO(data).readline)
        return data.decode(encoding)
    except (SyntaxError, UnicodeDecodeError, LookupError):
        return None


# ---- our answers ---------------------------------------------------------------------------------


def our_answers(probe, minors, texts):
    """For each text, one answer per target minor: None (accepted) or the failure line."""
    process = subprocess.Popen([probe, *map(str, minors)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
    answers = []
    try:
        for text in texts:
            data = text.encode("utf-8", "surrogatepass")
            process.stdin.write(b"%d\n" % len(data) + data)
            process.stdin.flush()
            line = process.stdout.readline().decode("utf-8", "replace").rstrip("\n")
            answers.append([None if a == "a" else a[2:] for a in line.split("\t")])
    finally:
        process.stdin.close()
        process.wait()
    return answers


def spread(function, jobs):
    """Runs function(*job) for every job on worker threads (each drives a process)."""
    workers = max(1, min(len(os.sched_getaffinity(0)), 8))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return list(pool.map(lambda job: function(*job), jobs))


def answers_in_parallel(probe, minors, texts, pieces):
    chunks = [texts[i::pieces] for i in range(pieces)]
    results = spread(our_answers, [(probe, minors, chunk) for chunk in chunks])
    answers = [None] * len(texts)
    for i, result in enumerate(results):
        answers[i::pieces] = result
    return answers


# ---- the interpreters' answers -------------------------------------------------------------------

JUDGE = r"""
import ast, json, sys, warnings
warnings.simplefilter("ignore")
answers = []
for path in json.load(sys.stdin):
    with open(path, "rb") as handle:
        data = handle.read()
    try:
        ast.parse(data)
        answers.append(None)
    except (SyntaxError, ValueError) as error:
        answers.append("%s: %s" % (type(error).__name__, getattr(error, "msg", None) or error))
    except Exception as error:
        answers.append("fault %s: %s" % (type(error).__name__, error))
json.dump(answers, sys.stdout)
"""


def judge(python, paths):
    run = subprocess.run([python, "-c", JUDGE], input=json.dumps(paths), capture_output=True,
                         text=True, check=True)
    return json.loads(run.stdout)


def interpreter_answers(interpreters, paths, pieces):
    """minor -> one answer per path: None (accepted) or the error."""
    jobs = [(minor, i) for minor in interpreters for i in range(pieces)]
    results = spread(lambda minor, i: judge(interpreters[minor], paths[i::pieces]), jobs)
    answers = {minor: [None] * len(paths) for minor in interpreters}
    for (minor, i), result in zip(jobs, results):
        answers[minor][i::pieces] = result
    return answers


# ---- the comparison ------------------------------------------------------------------------------


def sample(candidates, budget):
    """The candidates in digest order up to `budget` bytes (each is (digest, size, ...))."""
    chosen, used = [], 0
    for candidate in sorted(candidates):
        if budget is not None and used + candidate[1] > budget:
            continue
        chosen.append(candidate)
        used += candidate[1]
    return chosen


def reason_for(minor, truth, ours):
    for reason, explains in KNOWN_DIFFERENCES:
        if explains(minor, truth, ours):
            return reason
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--all", action="store_true", help="judge every file, not a sample")
    parser.add_argument("probe", help="the python_version_probe executable")
    arguments = parser.parse_args()

    interpreters = find_interpreters()
    missing = [m for m in MINORS if m not in interpreters]
    if missing:
        print("missing interpreters: " + ", ".join(f"3.{m}" for m in missing))
        return 1
    files = distinct_files([library_root(interpreters[m]) for m in MINORS])
    texts, undecodable = {}, 0
    for digest, (path, data) in files.items():
        text = decoded(data)
        if text is None:
            undecodable += 1
        else:
            texts[digest] = text
    digests = sorted(texts)
    pieces = max(1, min(len(os.sched_getaffinity(0)), 8))

    # Which files we refuse for 3.8: one parse each.
    first = answers_in_parallel(arguments.probe, (8,), [texts[d] for d in digests], pieces)
    refused = [(d, len(files[d][1])) for d, a in zip(digests, first) if a[0] is not None]
    accepted = [(d, len(files[d][1])) for d, a in zip(digests, first) if a[0] is None]
    whole = arguments.all or os.environ.get("TOVRA_FULL") == "1"
    chosen = [d for d, _ in sample(refused, None if whole else REFUSED_BUDGET)]
    chosen += [d for d, _ in sample(accepted, None if whole else ACCEPTED_BUDGET)]
    chosen.sort()

    ours = answers_in_parallel(arguments.probe, MINORS, [texts[d] for d in chosen], pieces)
    truth = interpreter_answers(interpreters, [files[d][0] for d in chosen], pieces)

    agreements, by_reason, unexplained = 0, {}, []
    for index, digest in enumerate(chosen):
        for column, minor in enumerate(MINORS):
            theirs, mine = truth[minor][index], ours[index][column]
            if (theirs is None) == (mine is None):
                agreements += 1
                continue
            reason = reason_for(minor, theirs, mine)
            line = f"{files[digest][0]} (3.{minor}): CPython {theirs or 'accepts'}; ours {mine or 'accepts'}"
            if reason is None:
                unexplained.append(line)
            else:
                by_reason.setdefault(reason, []).append(line)

    sampled_bytes = sum(len(files[d][1]) for d in chosen)
    print(f"{len(files)} distinct standard-library files ({undecodable} undecodable, skipped); "
          f"{len(refused)} refused by us for 3.8, {len(accepted)} accepted")
    print(f"judged {len(chosen)} files ({sampled_bytes // 1000} kB) for targets "
          + ", ".join(f"3.{m}" for m in MINORS)
          + f": {agreements} agreements, {len(unexplained)} unexplained differences")
    for reason, lines in sorted(by_reason.items()):
        print(f"  {len(lines)} differences: {reason}")
        for line in lines[:3]:
            print("    " + line)
    for line in unexplained[:SHOWN]:
        print("  " + line)
    return 1 if unexplained or not chosen else 0


if __name__ == "__main__":
    sys.exit(main())
