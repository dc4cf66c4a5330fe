"""Walking a tree for Python files: tovra._native.walk_python_files against os.walk, in one run.

Usage (from the repository, after a build; `taskset -c 0` in front for one core):
    scripts/bench walk_python_files.py [ROOT ...]

Without roots, the standard library of the running interpreter, made canonical (so the walk has
relative parts to give), is the tree. Times, best of several interleaved rounds, each side
building its whole result and dropping it when done:

- walk_python_files: a row per entry named "*.py" (its Path, its canonical Path, its parts below
  the root), in walk order;
- os.walk listing the same entries as str paths (what a front end without the module would do
  to find its sources, and the target to beat);
- os.walk building the same rows (Path, Path of os.path.realpath, parts), the like-for-like peer.

Checks that all three find the same entries. Prints the cores the process may run on, and for
each side its wall time and the processor time of the whole process (the steadier figure on a busy
machine).
"""

import os
import pathlib
import sys
import sysconfig

import tovra._native as native
from timing import best_times, cores

ROUNDS = 15


def ours(root):
    (rows,) = native.walk_python_files([root])
    return rows


def os_walk_paths(root):
    paths = []
    for folder, folders, names in os.walk(root):
        for name in folders + names:
            if name.endswith(".py"):
                paths.append(os.path.join(folder, name))
    return paths


def os_walk_rows(root):
    rows = []
    for folder, folders, names in os.walk(root):
        for name in folders + names:
            if name.endswith(".py"):
                path = os.path.join(folder, name)
                real = os.path.realpath(path)
                parts = list(pathlib.PurePath(real).relative_to(root).parts)
                rows.append((pathlib.Path(path), pathlib.Path(real), parts))
    return rows


def main():
    roots = sys.argv[1:] or [os.path.realpath(sysconfig.get_paths()["stdlib"])]
    print(f"{cores()} cores available to this process, "
          f"Python {sys.version.split()[0]}, best of {ROUNDS} rounds")
    for root in roots:
        sides = {"walk_python_files": ours, "os.walk, paths": os_walk_paths,
                 "os.walk, same rows": os_walk_rows}
        rows = ours(root)
        listed = sorted(str(row[0]) for row in rows)
        assert listed == sorted(os_walk_paths(root)), "os.walk lists other entries"
        assert sorted(os_walk_rows(root), key=lambda row: str(row[0])) == \
            sorted(rows, key=lambda row: str(row[0])), "rows differ"
        del rows
        best = best_times(sides, ROUNDS, prepare=lambda: root)
        print(f"{root}: {len(listed)} entries")
        mine = best["walk_python_files"]
        print(f"  {'':20} {'wall':>8}    {'cpu':>8}")
        for name, (wall, cpu) in best.items():
            ratio = "" if name == "walk_python_files" else \
                f"   {wall / mine[0]:5.2f}x our wall time, {cpu / mine[1]:5.2f}x our cpu time"
            print(f"  {name:20} {wall * 1000:8.2f} ms {cpu * 1000:8.2f} ms{ratio}")


if __name__ == "__main__":
    main()
