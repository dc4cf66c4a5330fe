"""Hashing a source corpus: tovra._native.hash_source_files against hashlib, in one run.

Usage (from the repository, after a build):
    PYTHONPATH=build/python python3.12 bench/hash_source_files.py [ROOT ...]

Without roots, the standard library of the running interpreter is the corpus. Lists the Python
files with walk_python_files, then times, best of several rounds: the module's parallel
hash_source_files, and a plain Python loop that reads each file and hashes it with
hashlib.sha256 (the way a front end would without the module). Prints both and their ratio.
"""

import hashlib
import sys
import sysconfig
import time

import tovra._native as native

ROUNDS = 7


def hashlib_fingerprints(paths):
    fingerprints = []
    for path in paths:
        try:
            with open(path, "rb") as handle:
                fingerprints.append(hashlib.sha256(handle.read()).hexdigest())
        except OSError:
            fingerprints.append(None)
    return fingerprints


def best_time(function, paths):
    best = float("inf")
    result = None
    for _ in range(ROUNDS):
        start = time.perf_counter()
        result = function(paths)
        best = min(best, time.perf_counter() - start)
    return best, result


def main():
    roots = sys.argv[1:] or [sysconfig.get_paths()["stdlib"]]
    paths = [row[0] for rows in native.walk_python_files(roots) for row in rows]
    size = sum(path.stat().st_size for path in paths if path.is_file())
    ours, our_result = best_time(native.hash_source_files, paths)
    theirs, their_result = best_time(hashlib_fingerprints, paths)
    assert our_result == their_result, "the two disagree"
    print(f"corpus: {len(paths)} files, {size / 1e6:.1f} MB, best of {ROUNDS} rounds")
    print(f"hash_source_files: {ours * 1000:8.1f} ms")
    print(f"hashlib loop:      {theirs * 1000:8.1f} ms")
    print(f"ratio (hashlib / module): {theirs / ours:.2f}x")


if __name__ == "__main__":
    main()
