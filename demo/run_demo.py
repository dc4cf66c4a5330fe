"""Drives the native module the way the front end does, on the sample project.

The sample project is a small code location of an orchestration framework (src/shop: assets,
jobs, schedules, sensors and resources below defs/, an inventory domain beside them) with a test
tree that mirrors it and a markdown memory in .ai/. A check runs on a copy of it: walk and hash,
select, replay or plan the owners and the generation, plan the batch, answer its questions from
the disk, evaluate, publish and store the output. The check loop, the answers and the report's
form (one line per finding, `path:line:column: CODE message`, as code checkers print them) live
in tests/python/support/front_end, shared with the tests and the benchmarks.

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
from front_end.report import finding_lines  # noqa: E402

TARGET = (3, 12)
TARGET_NAME = f"Python {TARGET[0]}.{TARGET[1]}"
EDITED = "src/shop/inventory/stock.py"
# The fields of the module's memory tuples, in their order.
SUMMARY_FIELDS = ("documents", "sections", "list_items", "links", "tags", "skill_files",
                  "source_diagnostics", "corpus_diagnostics", "graph_diagnostics")
OVERVIEW_FIELDS = ("active_not_started_tasks", "active_in_progress_tasks",
                   "active_completed_tasks", "active_cancelled_tasks",
                   "active_superseded_tasks", "active_notes", "active_decisions", "active_skills",
                   "archived_tasks", "archived_other_documents", "total_documents",
                   "total_sections")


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
    """The findings as the user reads them, one line each, then the counts per code: the whole
    report of the check, or only the findings of the codes that start with `only`."""
    if only is None:
        print(run.output, end="")
        return
    faults = {path: [fault for fault in found if fault["code"].startswith(only)]
              for path, found in run.faults.items()}
    for line in finding_lines({path: found for path, found in faults.items() if found}):
        print(line)
    counts = {code: count for code, count in run.counts().items() if code.startswith(only)}
    print(f"{sum(counts.values())} {only} findings"
          + (": " + ", ".join(f"{code} {count}" for code, count in counts.items())
             if counts else " (the pack's rules have not landed in this build)"))


def show_checks():
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder) / "sample_project"
        shutil.copytree(SAMPLE, root)
        core = Project(root, "shop", target=TARGET)
        print(f"\ncheck 1 of the sample project for {TARGET_NAME}, every core rule code "
              f"selected ({len(core.codes)} codes); paths below the project root:")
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
        for line in finding_lines({EDITED: run.faults[EDITED]}):
            print(line)

        print("\ncheck 4, nothing changed since:")
        run = check(core)
        show_stages(run)
        show_cache(run)

        pack = Project(root, "shop", target=TARGET, framework_pack=True)
        print(f"\ncheck 5 for {TARGET_NAME}, the framework pack enabled as well "
              f"({len(pack.codes)} codes), its findings:")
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


def count(items, noun):
    return f"{len(items)} {noun}{'' if len(items) == 1 else 's'}"


def labelled(fields, values):
    """`field=value` for each value of one of the module's memory tuples."""
    return ", ".join(f"{field}={value}" for field, value in zip(fields, values, strict=True))


def show_rows(columns, rows):
    """Query rows under their column names, in aligned columns."""
    table = [list(columns)] + [[str(value) for value in row] for row in rows]
    widths = [max(len(line[index]) for line in table) for index in range(len(columns))]
    for line in table:
        print("  " + "  ".join(text.ljust(width) for text, width in zip(line, widths)).rstrip())


def show_memory():
    print(f"\nmemory_summary of {SAMPLE.name}/.ai: "
          f"{labelled(SUMMARY_FIELDS, native.memory_summary(SAMPLE))}")
    with tempfile.TemporaryDirectory() as folder:
        database = os.path.join(folder, "memory.sqlite")
        print(f"memory_rebuild publishes the index: "
              f"{labelled(SUMMARY_FIELDS, native.memory_rebuild(SAMPLE, database))}")
        problems, _ = native.memory_check(SAMPLE, database)
        print(f"memory_check finds {len(problems)} problems")
        overview = labelled(OVERVIEW_FIELDS, native.memory_overview(database))
        print("memory_overview:\n" + textwrap.fill(overview, 100, initial_indent="  ",
                                                    subsequent_indent="  "))
        query = "SELECT identity, lifecycle, title FROM memory.current_tasks ORDER BY identity"
        columns, _, rows, truncated = native.memory_query(database, query, 10)
        more = " (truncated)" if truncated else ""
        print(f"memory_query {query!r}: {count(rows, 'row')}{more}")
        show_rows(columns, rows)
        query = "SELECT identity FROM memory.blocked_tasks"
        columns, _, blocked, _ = native.memory_query(database, query, 10)
        print(f"memory_query {query!r}: {count(blocked, 'row')}")
        show_rows(columns, blocked)
        task = rows[0][0]
        _, _, nodes, edges, _, _ = native.memory_graph(
            database, (task, "outbound", (), 1, 50, 50, False))
        print(f"memory_graph from {task}: {len(nodes)} documents, edges:")
        for source, _, relationship, target, state, _, _ in edges:
            print(f"  {source} -{relationship}-> {target} ({state})")


def show_refusal():
    broken = "def take(item, amount)\n    return item\n"
    line, column, message = native.check_syntax(broken, *TARGET)
    print(f"\ncheck_syntax of a broken definition for {TARGET_NAME}: line {line}, column "
          f"{column + 1}: {message}")
    print(f"parse_programs puts None in its place: {native.parse_programs([broken], *TARGET)}")


def main():
    show_registration()
    show_checks()
    show_refusal()
    show_memory()


if __name__ == "__main__":
    main()
