"""Kills processes that archive many memory documents at random moments and checks that every
document is afterwards still there exactly once (in its place or in the archive, with its
content), that nothing else appeared, and that the next synchronisation takes the tree in: the
one after it finds nothing to do and the index holds every document. Prints the figures and fails
on any mismatch.

    python3.12 tests/python/memory/archive_crash_safety.py [TRIALS] [DOCUMENTS]
"""

import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from memory_trees import write_memory  # noqa: E402

import tovra._native as native  # noqa: E402

CHILD = ("import sys, tovra._native as n; "
         "n.memory_archive(sys.argv[1], sys.argv[2], sys.argv[3:], 0, True)")



def files(root):
    """Content of every file below the memory folder, by repository-relative path."""
    found = {}
    for folder, _, names in os.walk(os.path.join(root, ".ai")):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as handle:
                found[os.path.relpath(path, root)] = handle.read()
    return found


def requestable(plan):
    """Every active document that may be archived: finished tasks, notes, decisions, skills."""
    paths = []
    for kind, _, path, _ in plan.entries:
        if "/_archive/" in path:
            continue
        if kind == "skill":
            paths.append(os.path.dirname(path))
        elif kind != "task" or path.split("/")[3] in ("completed", "cancelled", "superseded"):
            paths.append(path)
    return paths


def archive_entries(root):
    return sum(len(names) for _, _, names in os.walk(os.path.join(root, ".ai", "_archive")))


def archive(root, database, paths, kill_after=None, quiet=False, kill_among_moves=None):
    """Archives the paths in a child process (a fresh interpreter: the worker pool of this one
    would not survive a fork), killed after `kill_after` seconds unless it ended, or, with
    `kill_among_moves` (a delay in seconds), that long after the first moved file shows up in the
    archive. True when it finished on its own and succeeded."""
    before = archive_entries(root) if kill_among_moves is not None else 0
    child = subprocess.Popen([sys.executable, "-c", CHILD, root, database] + paths,
                             stderr=subprocess.DEVNULL if quiet else None)
    try:
        if kill_among_moves is not None:
            while child.poll() is None and archive_entries(root) == before:
                pass
            time.sleep(kill_among_moves)
            kill_after = 0
        child.wait(timeout=kill_after)
        return child.returncode == 0
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        return False


def planning_time(root, database, paths):
    """How long a child takes to start and plan the archival: it is refused at the last path,
    after discovery, before any move. The moves of a real archival follow right after."""
    times = []
    for _ in range(3):
        started = time.perf_counter()
        archive(root, database, paths + ["no-such-document.md"], quiet=True)
        times.append(time.perf_counter() - started)
    return sorted(times)[1]


def index_documents(database):
    with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as connection:
        return connection.execute("SELECT count(*) FROM documents").fetchone()[0]


def archived_files(found):
    return sum(1 for path in found if path.startswith(".ai/_archive/"))


def check(root, database, original, documents, figures, trial):
    """The tree holds the original contents once each, and synchronisation converges. Returns
    how many files moved."""
    now = files(root)
    if sorted(now.values()) != sorted(original.values()):
        figures["mismatches"] += 1
        print(f"trial {trial}: documents lost, duplicated or changed")
    moved = archived_files(now) - archived_files(original)
    total = len(original)
    native.memory_sync(root, database)
    again = native.memory_sync(root, database)
    if again[:7] != (0, 0, 0, 0, total, False, False) or index_documents(database) != documents:
        figures["mismatches"] += 1
        print(f"trial {trial}: synchronisation did not converge: {again}")
    return moved


def main():
    trials = int(sys.argv[1]) if len(sys.argv) > 1 else 24
    documents = int(sys.argv[2]) if len(sys.argv) > 2 else 150
    rng = random.Random(20240612)
    with tempfile.TemporaryDirectory() as top:
        template = os.path.join(top, "template")
        plan = write_memory(template, documents, seed=11, links_per_document=2)
        paths = requestable(plan)
        original = files(template)
        root = os.path.join(top, "repo")
        database = os.path.join(top, "index", "memory.db")
        shutil.copytree(template, root, symlinks=True)
        native.memory_rebuild(root, database)
        started = time.perf_counter()
        if not archive(root, database, paths):
            print("the undisturbed archival failed")
            return 1
        full = time.perf_counter() - started
        planned = planning_time(template, os.path.join(top, "scratch.db"), paths)
        figures = {"completed": 0, "killed": 0, "partial": 0, "mismatches": 0}  # partial: killed among the moves
        all_moved = check(root, database, original, documents, figures, "undisturbed")
        for trial in range(trials):
            shutil.rmtree(root)
            shutil.copytree(template, root, symlinks=True)
            native.memory_rebuild(root, database)
            # One kill in three lands among the moves, right after the first one shows; one aims
            # at the moves by time, just after the planning; the others fall anywhere.
            among, kill_after = None, None
            if trial % 3 == 1:
                among = rng.uniform(0, 0.002)
            elif trial % 3 == 2:
                kill_after = rng.uniform(planned * 0.85, planned * 1.3)
            else:
                kill_after = rng.uniform(0, full * 1.1)
            finished = archive(root, database, paths, kill_after=kill_after,
                               kill_among_moves=among)
            figures["completed" if finished else "killed"] += 1
            moved = check(root, database, original, documents, figures, trial)
            figures["partial"] += 1 if 0 < moved < all_moved else 0
        print(f"archive crash safety: {trials} trials of a {len(paths)}-move archival "
              f"({full * 1000:.0f} ms undisturbed): " +
              ", ".join(f"{key} {value}" for key, value in figures.items()))
        return 1 if figures["mismatches"] or not figures["killed"] else 0


if __name__ == "__main__":
    sys.exit(main())
