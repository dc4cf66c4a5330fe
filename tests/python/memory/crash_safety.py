"""Kills processes that rebuild a memory index at random moments, many times, and checks that the
file at the database path is always absent, the previous index byte for byte, or a complete new
index that passes SQLite's integrity check and holds the latest edit of the sources. Every fifth
trial starts without an index, the others with one. Prints the figures, temporary files left behind included, and fails
on any other outcome.

Each rebuild runs in a child forked from this process after the module was imported, so a trial
costs the rebuild alone; the kill moment is drawn over the length of an undisturbed rebuild.

    python3.12 tests/python/memory/crash_safety.py [TRIALS] [DOCUMENTS]
"""

import os
import random
import signal
import sqlite3
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from memory_trees import write_memory  # noqa: E402

import tovra._native as native  # noqa: E402

COUNTS = ("SELECT (SELECT count(*) FROM documents), (SELECT count(*) FROM sections), "
          "(SELECT count(*) FROM _list_items), (SELECT count(*) FROM links), "
          "(SELECT count(*) FROM tags), (SELECT count(*) FROM skill_files), "
          "(SELECT count(*) FROM meta)")
EDITED = "SELECT count(*) FROM documents WHERE instr(raw_markdown, ?) > 0"


def read(path):
    try:
        with open(path, "rb") as handle:
            return handle.read()
    except FileNotFoundError:
        return None


def complete_counts(path, marker):
    """The row counts of a complete, intact index at the path that holds the marker, or None."""
    try:
        connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            if connection.execute("PRAGMA integrity_check").fetchall() != [("ok",)]:
                return None
            if marker and connection.execute(EDITED, (marker,)).fetchone() != (1,):
                return None
            return connection.execute(COUNTS).fetchone()
        finally:
            connection.close()
    except sqlite3.Error:
        return None


def rebuild(root, database, kill_after=None):
    """Runs one rebuild in a forked child; kills it after `kill_after` seconds unless it ended.
    Returns (finished on its own, seconds)."""
    started = time.perf_counter()
    child = os.fork()
    if child == 0:
        try:
            native.memory_rebuild(root, database)
            code = 0
        except BaseException:
            code = 1
        os._exit(code)
    deadline = None if kill_after is None else started + kill_after
    while True:
        finished, status = os.waitpid(child, os.WNOHANG)
        if finished:
            return os.waitstatus_to_exitcode(status) == 0, time.perf_counter() - started
        if deadline is not None and time.perf_counter() >= deadline:
            os.kill(child, signal.SIGKILL)
            os.waitpid(child, 0)
            return False, time.perf_counter() - started
        time.sleep(0.0005)


def edit(root, rng):
    """Appends a new marker to one note, so that a new index differs from the last; returns it."""
    marker = f"Edit {rng.random()}"
    for folder, _, files in os.walk(os.path.join(root, ".ai", "knowledge", "repo", "notes")):
        for name in sorted(files)[:1]:
            with open(os.path.join(folder, name), "a", encoding="utf-8") as handle:
                handle.write(f"\n{marker}\n")
            return marker
    raise RuntimeError("the generated memory has no note")


def main():
    trials = int(sys.argv[1]) if len(sys.argv) > 1 else 60
    documents = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    rng = random.Random(20240611)
    with tempfile.TemporaryDirectory() as top:
        root = os.path.join(top, "repo")
        folder = os.path.join(top, "index")
        database = os.path.join(folder, "memory.db")
        write_memory(root, documents, seed=7)
        finished, full = rebuild(root, database)
        if not finished:
            print("the first rebuild failed")
            return 1
        expected = complete_counts(database, None)
        first = read(database)
        figures = {"completed": 0, "killed": 0, "absent": 0, "unchanged": 0, "replaced": 0,
                   "mismatches": 0, "leftovers": 0, "leftover_bytes": 0}
        for trial in range(trials):
            marker = edit(root, rng)
            if trial % 5 == 0:
                if os.path.exists(database):
                    os.remove(database)
            elif not os.path.exists(database):
                with open(database, "wb") as handle:  # an earlier trial left none
                    handle.write(first)
            before = read(database)
            finished, _ = rebuild(root, database, kill_after=rng.uniform(0, full * 1.2))
            figures["completed" if finished else "killed"] += 1
            after = read(database)
            if after is None and before is None:
                figures["absent"] += 1
            elif after == before:
                figures["unchanged"] += 1
            elif complete_counts(database, marker) == expected:
                figures["replaced"] += 1
            else:
                figures["mismatches"] += 1
                print(f"trial {trial}: neither the previous index nor a complete new one")
            if finished and (after == before or after is None):
                figures["mismatches"] += 1
                print(f"trial {trial}: a finished rebuild did not publish a new index")
            for name in os.listdir(folder):
                if name != "memory.db":
                    figures["leftovers"] += 1
                    figures["leftover_bytes"] += os.path.getsize(os.path.join(folder, name))
                    os.remove(os.path.join(folder, name))
        print(f"crash safety: {trials} trials of a {documents}-document rebuild "
              f"({full * 1000:.0f} ms undisturbed): " +
              ", ".join(f"{key} {value}" for key, value in figures.items()))
        killed_states = figures["absent"] + figures["unchanged"]
        return 1 if figures["mismatches"] or not figures["killed"] or not killed_states else 0


if __name__ == "__main__":
    sys.exit(main())
