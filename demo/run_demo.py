"""Drives the native module the way the front end does, on the sample project.

The sample project is a small code location of an orchestration framework (src/shop: assets,
jobs, schedules, sensors and resources below defs/, an inventory domain beside them) with a test
tree that mirrors it and a markdown memory in .ai/. A check runs on a copy of it: walk and hash,
select, replay or plan the owners and the generation, plan the batch, answer its questions from
the disk, evaluate, publish and store the output. The check loop and the answers live in
tests/python/support/front_end, shared with the tests and the benchmarks.

The module builds the front end's model objects (`tovra.analysis.models`), which belong to the
front end and are not part of this repository; scripts/demo puts the stand-in classes that the
tests use (tests/python/support) on the path in their place, as the front end's package would be.
"""

import os
import pathlib
import shutil
import sys
import tempfile
import textwrap

SAMPLE = pathlib.Path(__file__).resolve().parent / "sample_project"
sys.path.insert(0, str(SAMPLE.parent.parent / "tests" / "python" / "support"))

import tovra._native as native  # noqa: E402
from front_end.check import Project, check  # noqa: E402

TARGET = (3, 12)
EDITED = "src/shop/inventory/stock.py"


def show_registration():
    names = list(native.__all__)
    classes = [name for name in names if isinstance(getattr(native, name), type)]
    print(f"tovra._native {native.backend_version()} on Python {sys.version.split()[0]}: "
          f"{len(names) - len(classes)} functions and {len(classes)} classes "
          f"({', '.join(classes)})")
    codes = native.native_rule_fact_families()
    families = {}
    for code, _ in codes:
        family = code[:4] if code.startswith("TPDG") else code[:3]
        families[family] = families.get(family, 0) + 1
    print(f"rule catalogue: {len(codes)} codes, "
          + ", ".join(f"{family} {count}" for family, count in families.items()))


def show_stages(run):
    total = sum(seconds for _, seconds in run.stages)
    stages = ", ".join(f"{name} {seconds * 1000:.1f}" for name, seconds in run.stages)
    print(f"  stages in ms: {stages}; total {total * 1000:.1f}")


def show_cache(run):
    if run.replayed:
        print(f"  replayed the stored output of {len(run.targets)} files: nothing parsed or "
              f"evaluated")
        return
    shown = run.evaluated if len(run.evaluated) <= 4 else run.evaluated[:3] + ["..."]
    print(f"  {run.mode} plan: {run.reused} stored results reused, {len(run.evaluated)} "
          f"file{'s' if len(run.evaluated) != 1 else ''} "
          f"evaluated ({', '.join(shown)}), {run.observations} file-system observations kept")
    published, skipped, not_applied, rejected, _ = run.published
    kept = (f"  published {published} results" if not not_applied else "  nothing published")
    if skipped:
        kept += (f", {skipped} not kept (framework-pack findings, which the cache does not "
                 f"keep, or a file that could not be read): those files are checked again "
                 f"next time")
    print(f"{kept}; output stored: {run.stored}")


def show_report(run, only=None):
    """The findings as the user reads them, grouped by file, then the counts per code."""
    if only is None:
        print(textwrap.indent(run.output, "  "), end="")
        return
    for path in run.targets:
        faults = [fault for fault in run.faults.get(path, []) if fault["code"].startswith(only)]
        if faults:
            print(f"  {path}")
            for fault in faults:
                where = (f"{fault['line']}:{fault['column']}" if fault["line"] is not None
                         else "-")
                print(f"    {where:>8}  {fault['code']}  {fault['message']}".rstrip())
    counts = {code: count for code, count in run.counts().items() if code.startswith(only)}
    print(f"  {sum(counts.values())} {only} findings"
          + (": " + ", ".join(f"{code} {count}" for code, count in counts.items())
             if counts else " (the pack's rules have not landed in this build)"))


def show_checks():
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder) / "sample_project"
        shutil.copytree(SAMPLE, root)
        core = Project(root, "shop", target=TARGET)
        print(f"\ncheck 1 of the sample project, every core rule code selected "
              f"({len(core.codes)} codes):")
        run = check(core)
        show_report(run)
        show_stages(run)
        show_cache(run)

        print("\ncheck 2, nothing changed:")
        run = check(core)
        show_stages(run)
        show_cache(run)

        with open(root / EDITED, "a", encoding="utf-8") as stream:
            stream.write("\n\ndef reserve(item, amount: int) -> Item:\n"
                         "    return take(item, amount)\n")
        print(f"\ncheck 3, after an edit of {EDITED}:")
        run = check(core)
        show_stages(run)
        show_cache(run)
        print(f"  {EDITED} now:")
        for fault in run.faults[EDITED]:
            where = f"{fault['line']}:{fault['column']}" if fault["line"] is not None else "-"
            print(f"    {where:>8}  {fault['code']}  {fault['message']}".rstrip())

        print("\ncheck 4, nothing changed since:")
        run = check(core)
        show_stages(run)
        show_cache(run)

        pack = Project(root, "shop", target=TARGET, framework_pack=True)
        print(f"\ncheck 5, the framework pack enabled as well ({len(pack.codes)} codes), "
              f"its findings:")
        run = check(pack)
        show_report(run, only="TPDG")
        show_stages(run)
        show_cache(run)

        print("\ncheck 6, nothing changed:")
        run = check(pack)
        show_stages(run)
        show_cache(run)

        written = sorted(str(path.relative_to(root)) for path in root.rglob("*")
                         if ".tovra" in path.parts and path.is_file())
        print(f"\nwritten below the project: {', '.join(written)}")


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


def show_refusal():
    broken = "def take(item, amount)\n    return item\n"
    line, column, message = native.check_syntax(broken, *TARGET)
    print(f"\ncheck_syntax of a broken definition: line {line}, column {column}: {message}")
    print(f"parse_programs puts None in its place: {native.parse_programs([broken], *TARGET)}")


def main():
    show_registration()
    show_checks()
    show_refusal()
    show_memory()


if __name__ == "__main__":
    main()
