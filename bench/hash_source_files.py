"""Hashing a source corpus: tovra._native.hash_source_files against hashlib, in one run.

Usage (from the repository, after a build; `taskset -c 0` in front for one core):
    PYTHONPATH=build/python python3.12 bench/hash_source_files.py [ROOT ...]

Without roots, the standard library of the running interpreter is the corpus. Lists the Python
files with walk_python_files, then times, best of several interleaved rounds, each side returning
its fingerprints as a list of str:

- hash_source_files on the paths (the worker pool, on the cores this process may use);
- a plain Python loop that reads each file and hashes it with hashlib.sha256, one thread (what a
  front end would do without the module);
- one SHA-256 over all the files' bytes in one buffer, already in memory: the cost of the
  hashing alone, the floor of any fingerprinting of these bytes.

Prints the cores the process may run on, the wall time of each side with its rate and the
processor time of the whole process (the steadier figure on a busy machine), the ratios, and what
our call costs per file beyond the floor.
"""

import hashlib
import sys
import sysconfig

import tovra._native as native
from timing import best_times, cores

ROUNDS = 9


def hashlib_fingerprints(paths):
    fingerprints = []
    for path in paths:
        try:
            with open(path, "rb") as handle:
                fingerprints.append(hashlib.sha256(handle.read()).hexdigest())
        except OSError:
            fingerprints.append(None)
    return fingerprints


def contents_of(paths):
    contents = []
    for path in paths:
        try:
            with open(path, "rb") as handle:
                contents.append(handle.read())
        except OSError:
            pass
    return b"".join(contents)


def main():
    roots = sys.argv[1:] or [sysconfig.get_paths()["stdlib"]]
    paths = [row[0] for rows in native.walk_python_files(roots) for row in rows]
    buffer = contents_of(paths)
    megabytes = len(buffer) / 1e6
    sides = {
        "hash_source_files": lambda _: native.hash_source_files(paths),
        "hashlib loop": lambda _: hashlib_fingerprints(paths),
        "one SHA-256": lambda _: hashlib.sha256(buffer).hexdigest(),
    }
    assert native.hash_source_files(paths) == hashlib_fingerprints(paths), "the two disagree"
    best = best_times(sides, ROUNDS)
    print(f"{cores()} cores available to this process, "
          f"Python {sys.version.split()[0]}, best of {ROUNDS} rounds")
    print(f"corpus: {len(paths)} files, {megabytes:.1f} MB")
    print(f"  {'':18} {'wall':>8}  {'':12} {'cpu':>8}")
    for name, (wall, cpu) in best.items():
        print(f"  {name:18} {wall * 1000:8.1f} ms {megabytes / wall:7.0f} MB/s {cpu * 1000:8.1f} ms")
    for index, kind in enumerate(("wall", "cpu")):
        ours, floor = best["hash_source_files"][index], best["one SHA-256"][index]
        print(f"{kind}: hash_source_files takes {ours / floor:.2f}x the time of one SHA-256, "
              f"{(ours - floor) / len(paths) * 1e6:.1f} us a file beyond it; the hashlib loop "
              f"takes {best['hashlib loop'][index] / ours:.2f}x our time")


if __name__ == "__main__":
    main()
