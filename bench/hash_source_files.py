"""Hashing a source corpus: tovra._native.hash_source_files against hashlib, in one run.

Usage (from the repository, after a build; `taskset -c 0` in front for one core):
    scripts/bench hash_source_files.py [ROOT ...]

Without roots, the standard library of the running interpreter is the corpus. Lists the Python
files with walk_python_files, then times, best of several interleaved rounds, each side returning
its fingerprints as a list of str:

- hash_source_files on the paths (the worker pool, on the cores this process may use);
- a plain Python loop that reads each file and hashes it with hashlib.sha256, one thread (what a
  front end would do without the module);
- one SHA-256 over all the files' bytes in one buffer, already in memory: the cost of the
  hashing alone, the floor of any fingerprinting of these bytes;
- SHA-256 of each file's bytes already in memory, one digest a file: the hashing with its cost
  per file, without any reading (a Python loop, so an upper bound of that cost);
- reading alone: each file opened, checked by fstat, read into one reused buffer and closed, the
  system calls our call makes, without hashing (a Python loop, so an upper bound of the reading).

Prints the cores the process may run on, the wall time of each side with its rate and the
processor time of the whole process (the steadier figure on a busy machine), the ratios, what our
call costs per file beyond the floor, and where its processor time goes: the hashing, the hashing
file by file beyond it, and the rest (reading the files through the kernel and building the
result), beside what the reading alone costs.
"""

import hashlib
import os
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
    """Each file's bytes, None where it cannot be read."""
    contents = []
    for path in paths:
        try:
            with open(path, "rb") as handle:
                contents.append(handle.read())
        except OSError:
            contents.append(None)
    return contents


def in_memory_fingerprints(contents):
    return [None if content is None else hashlib.sha256(content).hexdigest()
            for content in contents]


READ_FLAGS = os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC | os.O_NOCTTY


def read_sizes(paths):
    """The bytes read from each file, by the system calls hash_source_files makes for it: open,
    fstat, reads into one reused buffer until a short read meets the size, close."""
    buffer = bytearray(1 << 16)
    sizes = []
    for path in paths:
        try:
            fd = os.open(path, READ_FLAGS)
        except OSError:
            sizes.append(None)
            continue
        try:
            size, total = os.fstat(fd).st_size, 0
            while count := os.readv(fd, [buffer]):
                total += count
                if count < len(buffer) and total == size:
                    break
            sizes.append(total)
        except OSError:
            sizes.append(None)
        finally:
            os.close(fd)
    return sizes


def main():
    roots = sys.argv[1:] or [sysconfig.get_paths()["stdlib"]]
    paths = [row[0] for rows in native.walk_python_files(roots) for row in rows]
    contents = contents_of(paths)
    buffer = b"".join(content for content in contents if content is not None)
    megabytes = len(buffer) / 1e6
    sides = {
        "hash_source_files": lambda _: native.hash_source_files(paths),
        "hashlib loop": lambda _: hashlib_fingerprints(paths),
        "one SHA-256": lambda _: hashlib.sha256(buffer).hexdigest(),
        "SHA-256 per file": lambda _: in_memory_fingerprints(contents),
        "reading alone": lambda _: read_sizes(paths),
    }
    assert native.hash_source_files(paths) == hashlib_fingerprints(paths), "the two disagree"
    assert in_memory_fingerprints(contents) == hashlib_fingerprints(paths), "the files changed"
    assert sum(size or 0 for size in read_sizes(paths)) == len(buffer), "the files changed"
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
    ours, floor, per_file, reading = (best[name][1] for name in (
        "hash_source_files", "one SHA-256", "SHA-256 per file", "reading alone"))
    per_file = min(max(per_file, floor), ours)
    rest = ours - per_file
    print(f"where our processor time goes ({ours * 1000:.1f} ms): hashing the bytes "
          f"{floor * 1000:.1f} ms ({floor / ours:.0%}), hashing them file by file beyond that at "
          f"most {(per_file - floor) * 1000:.1f} ms ({(per_file - floor) / ours:.0%}), the rest "
          f"{rest * 1000:.1f} ms ({rest / ours:.0%}, {rest / len(paths) * 1e6:.1f} us a file): "
          f"reading the files and building the result")
    beyond = ours - floor
    print(f"reading alone (the same system calls from Python, so an upper bound) takes "
          f"{reading * 1000:.1f} ms, {reading / floor:.2f}x one SHA-256; our time beyond the "
          f"hashing is {beyond * 1000:.1f} ms, {beyond / reading:.0%} of it, where 1.5x one SHA-256 "
          f"would leave {floor * 500:.1f} ms ({floor * 0.5 / len(paths) * 1e6:.1f} us a file) for "
          f"all the reading")


if __name__ == "__main__":
    main()
