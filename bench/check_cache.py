"""What the result cache costs a check, and what it saves: a cold check, a one-file edit check and
a replay of the front end's loop (tests/python/support/front_end), stage by stage, beside the
evaluation of the same run.

Every core code selected, each check in a process of its own that may use every processor, as a
check from the command line runs, on:

- a source corpus (default: the running interpreter's standard library) written out as one
  project, src/lib/... (the files `ast.parse` accepts); `--no-corpus` leaves it out;
- a generated project of about 400 files (tests/python/support/generated_project.py: domains,
  leaf packages, role modules, imports across domains, a tests/ tree);
- each package folder given with `--project DIR` (for example
  /usr/lib/python3/dist-packages/pip), copied as a project of the flat layout: the package at
  the project's top, every file of the folder but __pycache__.

Each round removes the cache, checks the project cold, appends a function to one file and checks
it again (the edit check: plan, evaluate the edited file and the owners of the project-wide codes,
publish, store), checks it once more unchanged (a replay), and puts the file back. Printed, per
stage, the fastest of the rounds (wall seconds) and its share of its check, the three cache calls
(`cache_plan_generation`, `cache_publish_generation`, `cache_store_check_output`) among the
loop's own stages, with the minor page faults of the process in each stage (on a virtual machine
each fault of fresh memory can cost tens of microseconds); then the processor time of each check,
the sizes of the records that hold the whole project, and the targets: the cold publication
against the evaluation, and the edit check against the cold check.

Then the floor of the records that hold the whole project ("collection.json", "output.json",
"index.json", "dependencies.json"), measured in a process of its own after each round's edit
check, fastest of the rounds: each record decoded (`cache_decode_record`, its payload made as
Python objects, which the cache's own calls skip: an upper bound) and encoded again
(`cache_encode_record`, the payload marked valid), and its blob written by SQLite in a
transaction of its own to a copy of the record table with the store's settings (WAL, synchronous
NORMAL); beside them, the retained result records decoded one by one, as a publication reads
them. As a peer, in a process of its own too, Python's own json module on the same documents
(`json.loads`, then `json.dumps` in the canonical form: sorted keys, no white space), and the
report's two texts joined from their lines and read as UTF-8 (what making and storing texts of
that size costs any code). An edit check reads the collection and the dependencies, and rewrites
the four records (the output by `cache_store_check_output`): the sum is what the record layout
makes any edit check pay, whatever the edit.

Usage: scripts/bench --python 3.13 check_cache.py [--rounds N] [--no-corpus] [--project DIR ...]
       [ROOT ...]
"""

import argparse
import hashlib
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import sysconfig
import tempfile
import time
import warnings
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python", "support"))

from sources import write_project  # noqa: E402
from timing import cores  # noqa: E402

NO_LIMIT = 2**64 - 1
CALLS = {"plan generation": "cache_plan_generation", "publish": "cache_publish_generation",
         "store output": "cache_store_check_output"}
GENERATED_DOMAINS = 41  # about 400 files
# The records a generation holds once, whatever the number of files; an edit check reads the
# first two and rewrites all four.
WHOLE_PROJECT = ("collection.json", "dependencies.json", "index.json", "output.json")
READ_BY_EDIT = ("collection.json", "dependencies.json")
# The targets of the cache: the cold publication against the evaluation on the library, and the
# edit check against the cold check (a fifth on the library, a third on a project of hundreds of
# files).
PUBLICATION_TARGET = 2.0
# How a stored blob that holds a compressed document begins.
MARKER = b"tovra-zlib-v1\0"
EDIT = "\n\ndef edited_for_the_benchmark(value):\n    return value\n"


def project_of(kind, root):
    from front_end.check import Project

    if kind == "corpus":
        return Project(root, "lib", includes=["src/**"], target=sys.version_info[:2])
    if kind == "generated":
        return Project(root, "app", target=sys.version_info[:2])
    # A package folder copied below the root (copy_package): a flat layout.
    (package,) = [name for name in os.listdir(root) if not name.startswith(".")]
    return Project(root, package, source_root="", includes=[f"{package}/**"],
                   target=sys.version_info[:2])


def copy_package(folder, into):
    """The package folder copied below a project root of its own; returns the root."""
    root = os.path.join(into, os.path.basename(os.path.normpath(folder)) + "-project")
    shutil.copytree(folder, os.path.join(root, os.path.basename(os.path.normpath(folder))),
                    ignore=shutil.ignore_patterns("__pycache__"), symlinks=True)
    return root


def child_check(kind, root):
    """In the child: one check of the project, as a check from the command line runs it in a
    process of its own; its stages, processor time and what it did."""
    from front_end.check import check

    project = project_of(kind, root)
    started = time.process_time()
    run = check(project)
    processor = time.process_time() - started
    stages = {}
    for name, seconds in run.stages:
        stages[name] = stages.get(name, 0.0) + seconds
    stages["total"] = sum(seconds for _, seconds in run.stages)
    stages["processor"] = processor
    faults = dict(run.page_faults)
    faults["total"] = sum(faults.values())
    return {"stages": stages, "faults": faults, "replayed": run.replayed, "mode": run.mode,
            "evaluated": len(run.evaluated), "findings": sum(map(len, run.faults.values())),
            "codes": len(project.codes)}


def child_floor(root):
    """In the child: the floor of the records that hold the whole project, as the module's
    record functions and SQLite give it (see the module's docstring)."""
    import tovra._native as native

    database = sqlite3.connect(f"file:{cache_file(root)}?mode=ro", uri=True)
    try:
        marks = ",".join("?" * len(WHOLE_PROJECT))
        rows = database.execute(f"SELECT key, kind, data FROM records WHERE key IN ({marks})",
                                WHOLE_PROJECT).fetchall()
        results = database.execute(
            "SELECT kind, data FROM records WHERE key LIKE 'results/%'").fetchall()
        (schema,) = database.execute(
            "SELECT sql FROM sqlite_master WHERE name = 'records'").fetchone()
    finally:
        database.close()
    floor = {}
    with tempfile.TemporaryDirectory(dir=os.path.dirname(cache_file(root))) as scratch:
        copy = sqlite3.connect(os.path.join(scratch, "floor.db"), isolation_level=None)
        try:
            copy.execute("PRAGMA journal_mode = WAL")
            copy.execute("PRAGMA synchronous = NORMAL")
            copy.execute(schema)
            copy.executemany("INSERT INTO records VALUES (?, ?, ?)", rows)
            for key, kind, data in rows:
                started = time.perf_counter()
                _, payload, _ = native.cache_decode_record(data, kind, NO_LIMIT)
                decoded = time.perf_counter()
                blob = native.cache_encode_record(kind, payload, True, NO_LIMIT)
                encoded = time.perf_counter()
                del payload
                copy.execute("BEGIN")
                copy.execute("UPDATE records SET data = ? WHERE key = ?", (blob, key))
                copy.execute("COMMIT")
                written = time.perf_counter()
                # The compression and hashing alone, without the JSON: a lower bound.
                document = document_of(data)
                inflated = time.perf_counter()
                if data.startswith(MARKER):
                    zlib.compress(document, 1)
                hashlib.sha256(document).digest()
                hashlib.sha256(data).digest()
                floor[key] = {"decode": decoded - started, "encode": encoded - decoded,
                              "write": written - encoded, "inflate": inflated - written,
                              "deflate and hash": time.perf_counter() - inflated}
        finally:
            copy.close()
    started = time.perf_counter()
    for kind, data in results:
        native.cache_decode_record(data, kind, NO_LIMIT)
    floor["results/"] = {"decode": time.perf_counter() - started, "count": len(results)}
    return floor


def child_peer(root):
    """In the child, a process of its own as the record functions have theirs: Python's own
    codec on the documents of the records that hold the whole project, each loaded by
    `json.loads` and dumped again in the canonical form (sorted keys, no white space); then the
    report's texts (report_floor)."""
    database = sqlite3.connect(f"file:{cache_file(root)}?mode=ro", uri=True)
    try:
        marks = ",".join("?" * len(WHOLE_PROJECT))
        rows = database.execute(f"SELECT key, data FROM records WHERE key IN ({marks})",
                                WHOLE_PROJECT).fetchall()
    finally:
        database.close()
    peer = {}
    for key, data in rows:
        document = document_of(data)
        started = time.perf_counter()
        payload = json.loads(document)
        loaded = time.perf_counter()
        json.dumps(payload, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
        peer[key] = {"json.loads": loaded - started, "json.dumps": time.perf_counter() - loaded}
        del payload
    peer["report"] = report_floor(dict(rows)["output.json"])
    return peer


def report_floor(blob):
    """What the two texts of the stored report cost whoever makes and stores them, whatever the
    code that does: each joined from its lines (a render makes them so), and each read as UTF-8
    (the store's read of a str)."""
    output = json.loads(document_of(blob))["payload"]
    texts = [output["plain_output"], output["color_output"]]
    lines = [text.split("\n") for text in texts]
    del texts, output
    started = time.perf_counter()
    joined = ["\n".join(pieces) for pieces in lines]
    made = time.perf_counter()
    for text in joined:
        text.encode("utf-8")
    return {"join": made - started, "utf-8": time.perf_counter() - made,
            "characters": sum(map(len, joined))}


def document_of(blob):
    """The document a stored blob holds: the blob itself, or its zlib stream inflated."""
    return zlib.decompress(blob[len(MARKER):]) if blob.startswith(MARKER) else blob


def cache_file(root):
    return os.path.join(root, ".tovra", "cache", "v4.db")


def record_sizes(root):
    """The stored and the document size of the records a generation holds once."""
    database = sqlite3.connect(cache_file(root))
    sizes = {}
    try:
        for key, data in database.execute(
                "SELECT key, data FROM records WHERE key NOT LIKE 'results/%'"):
            sizes[key] = (len(data), len(document_of(data)))
        count, stored = database.execute(
            "SELECT count(*), sum(length(data)) FROM records WHERE key LIKE 'results/%'").fetchone()
        sizes["results/"] = (stored or 0, count)
    finally:
        database.close()
    return sizes


def measure(kind, root, rounds):
    """Rounds of a cold check, a one-file edit check and a replay, each in a fresh process; the
    fastest of each stage over the rounds."""
    edited = sorted(path for path in project_files(root) if not path.endswith("__init__.py"))
    edited = edited[len(edited) // 2]
    full = os.path.join(root, edited)
    with open(full, encoding="utf-8") as stream:
        original = stream.read()
    best, runs, faults, floor = {}, {}, {}, {}
    for _ in range(rounds):
        shutil.rmtree(os.path.join(root, ".tovra"), ignore_errors=True)
        try:
            for step in ("cold", "edit", "replay"):
                if step == "edit":
                    with open(full, "a", encoding="utf-8") as stream:
                        stream.write(EDIT)
                run = child(kind, root)
                if (step, run["mode"], run["replayed"]) not in (("cold", "cold", False),
                                                                  ("edit", "edit", False),
                                                                  ("replay", None, True)):
                    raise SystemExit(f"the {step} check ran as {run['mode']}")
                runs[step] = run
                kept = best.setdefault(step, {})
                for name, value in run["stages"].items():
                    if value < kept.get(name, float("inf")):
                        kept[name] = value
                        faults.setdefault(step, {})[name] = run["faults"].get(name)
                if step == "edit":
                    found = child("floor", root)
                    for key, figures in child("peer", root).items():
                        found.setdefault(key, {}).update(figures)
                    for key, figures in found.items():
                        kept = floor.setdefault(key, {})
                        for name, value in figures.items():
                            kept[name] = min(kept.get(name, float("inf")), value)
            sizes = record_sizes(root)
        finally:
            with open(full, "w", encoding="utf-8") as stream:
                stream.write(original)
    return {"checks": best, "faults": faults, "floor": floor,
            "files": len(project_files(root)),
            "findings": runs["cold"]["findings"], "codes": runs["cold"]["codes"],
            "edited": edited, "evaluated": runs["edit"]["evaluated"], "sizes": sizes}


def project_files(root):
    found = []
    for folder, folders, names in os.walk(root):
        folders[:] = [name for name in folders if not name.startswith(".")]
        found += [os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                  for name in names if name.endswith(".py")]
    return found


def child(kind, root):
    """One check of the project (or the floor of its records, kind "floor", or their peer codec,
    kind "peer") in a process of its own."""
    run = subprocess.run([sys.executable, __file__, "--child", kind, root],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise SystemExit(f"{kind} check failed:\n{run.stderr}")
    return json.loads(run.stdout)


def show(title, result, targets):
    checks, faults = result["checks"], result["faults"]
    cold, edit, replay = checks["cold"], checks["edit"], checks["replay"]
    print(f"\n{title}: {result['files']} files, {result['codes']} codes, "
          f"{result['findings']} findings; edited {result['edited']} "
          f"({result['evaluated']} files evaluated)")
    print(f"  {'stage':<44}{'cold check':>28}{'one-file edit':>28}")
    print(f"  {'':<44}{'wall s, share, page faults':>28}{'':>28}")
    names = [name for name in cold if name not in ("total", "processor")]
    names += [name for name in edit if name not in names and name not in ("total", "processor")]
    for name in names:
        label = f"{name} ({CALLS[name]})" if name in CALLS else name
        cells = []
        for step, run in (("cold", cold), ("edit", edit)):
            seconds, count = run.get(name), faults.get(step, {}).get(name)
            cells.append(" " * 28 if seconds is None else
                         f"{seconds:8.3f} s {seconds / run['total']:6.1%} {count or 0:9,d}  ")
        print(f"  {label:<44}{cells[0]}{cells[1]}")
    print(f"  {'total (wall)':<44}{cold['total']:8.3f} s {'':17}{edit['total']:8.3f} s")
    print(f"  {'processor (all threads)':<44}{cold['processor']:8.3f} s {'':17}"
          f"{edit['processor']:8.3f} s")
    print(f"  replay of the unchanged tree: {replay['total']:.3f} s")
    sizes = result["sizes"]
    print("  records that hold the whole project, stored (document) size: "
          + ", ".join(f"{key} {stored / 1e6:.2f} MB ({decoded / 1e6:.1f} MB)"
                      for key, (stored, decoded) in sizes.items() if key in WHOLE_PROJECT)
          + f"; {sizes['results/'][1]} result records {sizes['results/'][0] / 1e6:.2f} MB")
    show_floor(result["floor"], edit["total"])
    evaluation = cold["evaluate"]
    publication = cold["publish"] / evaluation
    edited = edit["total"] / cold["total"]
    if "publication" in targets:
        print(f"  target: cold publication <= {PUBLICATION_TARGET:g} x evaluation: "
              f"{publication:.2f} ({cold['publish']:.3f} s / {evaluation:.3f} s), "
              f"{'met' if publication <= PUBLICATION_TARGET else 'not met'}")
    else:
        print(f"  cold publication / evaluation: {publication:.2f} "
              f"({cold['publish']:.3f} s / {evaluation:.3f} s)")
    limit = targets["edit"]
    print(f"  target: edit check <= {limit:.2f} x cold check: {edited:.2f} "
          f"({edit['total']:.3f} s / {cold['total']:.3f} s), "
          f"{'met' if edited <= limit else 'not met'}")


def show_floor(floor, edit_total):
    """The floor of the records that hold the whole project, against the edit check."""
    print("  floor of those records, s: the record functions (decode with the Python objects, "
          "encode), SQLite's write, zlib and SHA-256 alone (inflate; deflate and hash), and "
          "Python's json as a peer (loads; canonical dumps)")
    upper = lower = 0.0
    for key in WHOLE_PROJECT:
        figures = floor.get(key)
        if figures is None:
            continue
        read = key in READ_BY_EDIT
        upper += figures["decode"] * read + figures["encode"] + figures["write"]
        lower += figures["inflate"] * read + figures["deflate and hash"] + figures["write"]
        print(f"    {key:<20} decode {figures['decode']:7.3f}  encode {figures['encode']:7.3f}  "
              f"write {figures['write']:7.3f}  inflate {figures['inflate']:7.3f}  "
              f"deflate and hash {figures['deflate and hash']:7.3f}  "
              f"json.loads {figures['json.loads']:7.3f}  json.dumps {figures['json.dumps']:7.3f}")
    results = floor["results/"]
    print(f"    {results['count']} result records decoded one by one: {results['decode']:.3f}")
    report = floor["report"]
    print(f"    the report's two texts ({report['characters']:,d} characters): joined from their "
          f"lines {report['join']:.3f}, read as UTF-8 {report['utf-8']:.3f}")
    print(f"  of the edit check's {edit_total:.3f} s, {lower:.3f} to {upper:.3f} s "
          f"({lower / edit_total:.0%} to {upper / edit_total:.0%}) is the codec and SQLite of the "
          f"records that hold the whole project (the collection and the dependencies read, the "
          f"four written): at least zlib, SHA-256 and SQLite, at most the record functions with "
          f"their Python objects")


def main():
    warnings.simplefilter("ignore")
    if sys.argv[1:2] == ["--child"]:
        kind, root = sys.argv[2], sys.argv[3]
        measured = {"floor": child_floor, "peer": child_peer}.get(kind, None)
        print(json.dumps(measured(root) if measured else child_check(kind, root)))
        return
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--no-corpus", action="store_true",
                        help="leave out the source corpus (the library)")
    parser.add_argument("--project", action="append", default=[], metavar="DIR",
                        help="a package folder, checked as a project of the flat layout")
    parser.add_argument("roots", nargs="*")
    arguments = parser.parse_args()
    roots = arguments.roots or [sysconfig.get_paths()["stdlib"]]
    print(f"Python {sys.version.split()[0]}, {cores()} processors, fastest of "
          f"{arguments.rounds} rounds; each check a process of its own, wall seconds per stage")
    from generated_project import GeneratedProject

    with tempfile.TemporaryDirectory(prefix="tovra-cache-bench-") as folder:
        if not arguments.no_corpus:
            corpus = write_project(roots, os.path.join(folder, "corpus"))
            show(f"corpus {', '.join(roots)} in src/lib",
                 measure("corpus", corpus, arguments.rounds),
                 {"publication": PUBLICATION_TARGET, "edit": 1 / 5})
        generated = os.path.join(folder, "generated", "project")
        GeneratedProject(generated, seed=5, domains=GENERATED_DOMAINS)
        show("generated project", measure("generated", generated, arguments.rounds),
             {"edit": 1 / 3})
        for package in arguments.project:
            root = copy_package(package, os.path.join(folder, "projects"))
            show(f"project {package} (flat layout)",
                 measure("package", root, arguments.rounds), {"edit": 1 / 3})


if __name__ == "__main__":
    main()
