"""Drives the native module the way the front end does, on the sample project.

The module builds the front end's model objects (`tovra.analysis.models`), which belong to the
front end and are not part of this repository; scripts/demo puts the stand-in classes that the
tests use (tests/python/support) on the path in their place, as the front end's package would be.
"""

import hashlib
import os
import pathlib
import shutil
import sys
import tempfile

import tovra._native as native

SAMPLE = pathlib.Path(__file__).resolve().parent / "sample_project"
TARGET = (3, 12)


def show_registration():
    print(f"tovra._native {native.backend_version()} on Python {sys.version.split()[0]}")
    functions = [name for name in native.__all__ if callable(getattr(native, name))
                 and not isinstance(getattr(native, name), type)]
    classes = [name for name in native.__all__ if isinstance(getattr(native, name), type)]
    print(f"{len(functions)} functions and {len(classes)} classes registered: {', '.join(classes)}")
    for name in functions:
        print(f"  {name}{getattr(native, name).__text_signature__}")


def show_programs():
    paths = sorted(SAMPLE.rglob("*.py"))
    sources = [path.read_text(encoding="utf-8") for path in paths]
    programs = native.parse_programs(sources, *TARGET)
    print(f"\nparse_programs: {len(paths)} files of {SAMPLE.name}/ parsed for Python "
          f"{TARGET[0]}.{TARGET[1]} in one call")
    for path, source, program in zip(paths, sources, programs):
        relative = path.relative_to(SAMPLE)
        if program is None:
            print(f"  {relative}: refused")
            continue
        kinds = [kind for kind, _ in native.list_syntax_nodes(source, *TARGET)]
        functions = kinds.count("FunctionDef") + kinds.count("AsyncFunctionDef")
        print(f"  {relative}: {len(kinds)} syntax nodes, {functions} functions, "
              f"{kinds.count('ClassDef')} classes")
        for comment in native.comment_facts(program, relative):
            print(f"    comment at {comment.path}:{comment.line}:{comment.column}: {comment.text}")


def show_files():
    (walked,) = native.walk_python_files([SAMPLE])
    relative = [str(path.relative_to(SAMPLE)) for path, _, _ in walked]
    digests = native.hash_source_files([absolute for _, absolute, _ in walked])
    print(f"\nwalk_python_files and hash_source_files: {len(walked)} files")
    for name, digest in zip(relative, digests):
        print(f"  {name}  sha256 {digest[:16]}...")
    selected, not_selected = native.select_native_execution_files(relative, ["src/**"], [])
    print(f"select_native_execution_files with include src/**: "
          f"{[relative[i] for i in selected]}, {not_selected} not selected")


def show_memory():
    print(f"\nmemory_summary of {SAMPLE.name}/.ai: {native.memory_summary(SAMPLE)}")
    with tempfile.TemporaryDirectory() as folder:
        database = os.path.join(folder, "memory.sqlite")
        print(f"memory_rebuild publishes the index: {native.memory_rebuild(SAMPLE, database)}")
        problems, _ = native.memory_check(SAMPLE, database)
        print(f"memory_check finds {len(problems)} problems")
        print(f"memory_overview: {native.memory_overview(database)}")
        columns, _, rows, truncated = native.memory_query(
            database, "SELECT identity, lifecycle, title FROM memory.current_tasks "
            "ORDER BY identity", 10)
        print(f"memory_query over current_tasks ({', '.join(columns)}):")
        for row in rows:
            print("  " + " | ".join(str(value) for value in row))
        blocked = native.memory_query(database, "SELECT identity FROM memory.blocked_tasks", 10)
        print(f"blocked tasks: {[row[0] for row in blocked[2]]}")
        task = rows[0][0]
        _, _, nodes, edges, _, _ = native.memory_graph(
            database, (task, "outbound", (), 1, 50, 50, False))
        print(f"memory_graph from {task}: {len(nodes)} documents, edges:")
        for source, _, relationship, target, state, _, _ in edges:
            print(f"  {source} -{relationship}-> {target} ({state})")


def check_findings(root, path, source):
    """What a check of one file reports to the cache: here one finding per TODO comment."""
    text = (root / path).read_text(encoding="utf-8")
    faults = [{"code": "TFX900", "column": 0, "line": number, "message": "TODO left in the code",
               "path": path, "remediation": None}
              for number, line in enumerate(text.splitlines(), 1) if "TODO" in line]
    return {"applied_exception_keys": [], "dependencies": [], "faults": faults, "path": path,
            "source_fingerprint": source, "threshold_override_uses": [], "warnings": []}


def check_cycle(root, fingerprint, paths):
    """One run of the front end's check: replay the stored output, or plan, evaluate what the
    plan names, publish and store the output."""
    no_limit = 2**64 - 1
    targets = list(zip(paths, native.hash_source_files([root / path for path in paths])))
    replayed, _ = native.cache_replay_generation(root, fingerprint, targets, no_limit)
    if replayed is not None:
        print(f"  replayed the stored output: {replayed[1]!r}")
        return
    plan, _ = native.cache_plan_generation(root, fingerprint, targets, True, no_limit)
    kind, expected_index, retained, _, _, evaluate = plan[:6]
    print(f"  {kind} plan: evaluate {evaluate}, keep {len(retained)} stored results")
    sources = dict(targets)
    evaluations = [check_findings(root, path, sources[path]) for path in evaluate]
    (published, skipped, _, _, index), _ = native.cache_publish_generation(
        root, fingerprint, expected_index, retained, evaluations, (False, no_limit))
    findings = sum(len(evaluation["faults"]) for evaluation in evaluations)
    output = f"{len(paths)} files checked, {findings} new findings"
    stored, _ = native.cache_store_check_output(root, fingerprint, index,
                                                (paths, output, output, 0), no_limit)
    print(f"  published the results of {published} files ({skipped} skipped), output stored: {stored}")


def show_cache():
    print("\nthe result cache over four check runs (plan, publish, store, replay):")
    fingerprint = hashlib.sha256(b"demo rules v1").hexdigest()
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder) / "project"
        shutil.copytree(SAMPLE, root, ignore=shutil.ignore_patterns(".ai"))
        paths = sorted(str(path.relative_to(root)) for path in root.rglob("*.py"))
        check_cycle(root, fingerprint, paths)
        check_cycle(root, fingerprint, paths)
        with open(root / paths[1], "a", encoding="utf-8") as stream:
            stream.write("# TODO: reservations\n")
        print(f"  ({paths[1]} changes)")
        check_cycle(root, fingerprint, paths)
        check_cycle(root, fingerprint, paths)


def show_refusal():
    broken = "def take(item, amount)\n    return item\n"
    line, column, message = native.check_syntax(broken, *TARGET)
    print(f"\ncheck_syntax of a broken definition: line {line}, column {column}: {message}")
    print(f"parse_programs puts None in its place: {native.parse_programs([broken], *TARGET)}")


def main():
    show_registration()
    show_files()
    show_programs()
    show_refusal()
    show_cache()
    show_memory()


if __name__ == "__main__":
    main()
