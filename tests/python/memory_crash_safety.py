"""Kills processes that rebuild a memory index at random moments, many times, and checks that the
file at the database path is always absent, the previous index byte for byte, or a complete new
index that passes SQLite's integrity check. Prints the figures, temporary files left behind
included, and fails on any other outcome.

    python3.12 tests/python/memory_crash_safety.py [TRIALS] [DOCUMENTS]
"""

import os
import random
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "memory"))
from memory_trees import write_memory  # noqa: E402

CHILD = "import sys, tovra._native as n; n.memory_rebuild(sys.argv[1], sys.argv[2])"
COUNTS = ("SELECT (SELECT count(*) FROM documents), (SELECT count(*) FROM sections), "
          "(SELECT count(*) FROM _list_items), (SELECT count(*) FROM links), "
          "(SELECT count(*) FROM tags), (SELECT count(*) FROM skill_files), "
          "(SELECT count(*) FROM meta)")


def read(path):
    try:
        with open(path, "rb") as handle:
            return handle.read()
    except FileNotFoundError:
        return None


def complete_counts(path):
    """The row counts of a complete, intact index at the path, or None."""
    try:
        connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            if connection.execute("PRAGMA integrity_check").fetchall() != [("ok",)]:
                return None
            return connection.execute(COUNTS).fetchone()
        finally:
            connection.close()
    except sqlite3.Error:
        return None


def rebuild(root, database, kill_after=None):
    """Runs one rebuild in a child process; kills it after `kill_after` seconds unless it ended.
    True when it finished on its own."""
    child = subprocess.Popen([sys.executable, "-c", CHILD, root, database])
    try:
        child.wait(timeout=kill_after)
        return child.returncode == 0
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        return False


def edit(root, rng):
    """Changes one document so that the next index differs from the last."""
    for folder, _, files in os.walk(os.path.join(root, ".ai", "knowledge", "repo", "notes")):
        for name in sorted(files)[:1]:
            with open(os.path.join(folder, name), "a", encoding="utf-8") as handle:
                handle.write(f"\nEdit {rng.random()}\n")
            return


def main():
    trials = int(sys.argv[1]) if len(sys.argv) > 1 else 40
    documents = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    rng = random.Random(20240611)
    with tempfile.TemporaryDirectory() as top:
        root = os.path.join(top, "repo")
        folder = os.path.join(top, "index")
        database = os.path.join(folder, "memory.db")
        write_memory(root, documents, seed=7)
        started = time.perf_counter()
        if not rebuild(root, database):
            print("the first rebuild failed")
            return 1
        full = time.perf_counter() - started
        expected = complete_counts(database)
        figures = {"completed": 0, "killed": 0, "unchanged": 0, "replaced": 0, "mismatches": 0,
                   "leftovers": 0, "leftover_bytes": 0}
        for trial in range(trials):
            edit(root, rng)
            before = read(database)
            finished = rebuild(root, database, kill_after=rng.uniform(0, full * 1.2))
            figures["completed" if finished else "killed"] += 1
            after = read(database)
            if after == before:
                figures["unchanged"] += 1
            elif complete_counts(database) == expected:
                figures["replaced"] += 1
            else:
                figures["mismatches"] += 1
                print(f"trial {trial}: neither the previous index nor a complete new one")
            if finished and after == before:
                figures["mismatches"] += 1
                print(f"trial {trial}: a finished rebuild left the previous index")
            for name in os.listdir(folder):
                if name != "memory.db":
                    figures["leftovers"] += 1
                    figures["leftover_bytes"] += os.path.getsize(os.path.join(folder, name))
                    os.remove(os.path.join(folder, name))
        print(f"crash safety: {trials} trials of a {documents}-document rebuild "
              f"({full * 1000:.0f} ms undisturbed): " +
              ", ".join(f"{key} {value}" for key, value in figures.items()))
        return 1 if figures["mismatches"] or not figures["killed"] else 0


if __name__ == "__main__":
    sys.exit(main())
