"""File selection against Python's glob.translate (3.13 and later), over the standard library.

For patterns without braces both read "*" and "?" as never crossing "/", "**" as whole
components only, and classes alike; a pattern without "/" is matched at any depth, which
glob.translate expresses as "**/" before the pattern. The paths are the relative paths of the
Python files of a standard library; the patterns are built from those paths, so that most of them
select something. Every pattern is checked as the only include and as the only exclude.

glob.translate differs from our matcher where neither case arises here: a lone "*" component must
be non-empty there, and a negated class may match "/" there; the generator avoids both.
"""

import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import snapshot_common  # noqa: E402

NO_MATCH = "Evaluation include pattern matched no discovered Python files: {}."
NOTHING_LEFT = "Evaluation configuration selects zero Python files; exclusions removed all targets."


def rerun_under_translate():
    """Runs the script under an interpreter that has glob.translate; None when there is none."""
    for minor, python in snapshot_common.interpreters():
        if int(minor) >= 13:
            return subprocess.run([python, os.path.abspath(__file__)]).returncode
    return None


def library_paths():
    import sysconfig

    root = os.path.realpath(sysconfig.get_paths()["stdlib"])
    paths = []
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(f for f in folders if f not in ("site-packages", "__pycache__"))
        for name in sorted(files):
            if name.endswith(".py"):
                paths.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return paths


def vary_name(name, generator):
    """A pattern for one component, shaped after the name."""
    choice = generator.randrange(7)
    if choice == 0 or len(name) < 3:
        return name
    if choice == 1:
        return "*" + name[generator.randrange(1, len(name)):]
    if choice == 2:
        return name[:generator.randrange(1, len(name))] + "*"
    if choice == 3:
        at = generator.randrange(len(name))
        return name[:at] + "?" + name[at + 1:]
    if choice == 4:
        return "[a-m]" + name[1:]
    if choice == 5:
        return name[:1] + "*" + name[-2:]
    return "*" + name[len(name) // 2:len(name) // 2 + 2] + "*"


def make_pattern(paths, generator):
    parts = generator.choice(paths).split("/")
    if generator.random() < 0.4:
        return vary_name(parts[-1], generator)
    keep = generator.randint(1, len(parts))
    pattern = [vary_name(part, generator) if generator.random() < 0.3 else part
               for part in parts[:keep]]
    if len(pattern) > 1 and generator.random() < 0.3:
        start = generator.randrange(len(pattern) - 1)
        pattern[start:generator.randint(start + 1, len(pattern) - 1)] = ["**"]
    if keep < len(parts):
        pattern.append(generator.choice(["**", "*", "*.py", "__init__.py"]))
    if generator.random() < 0.1:
        pattern.insert(0, "**")
    return "/".join(pattern)


def expected_selection(paths, pattern):
    import glob

    whole = pattern if "/" in pattern or pattern == "**" else "**/" + pattern
    regex = re.compile(glob.translate(whole, recursive=True, include_hidden=True, seps="/"))
    return [i for i, path in enumerate(paths) if regex.fullmatch(path)]


def check(native, paths, pattern):
    expected = expected_selection(paths, pattern)
    chosen = set(expected)
    rest = [i for i in range(len(paths)) if i not in chosen]
    failures = []
    try:
        included = native.select_native_execution_files(paths, [pattern], [])
    except ValueError as error:
        included = str(error)
    wanted = NO_MATCH.format(pattern) if not expected else (expected, len(rest))
    if included != wanted:
        failures.append(f"include {pattern!r}: {str(included)[:120]} != {str(wanted)[:120]}")
    try:
        excluded = native.select_native_execution_files(paths, [], [pattern])
    except ValueError as error:
        excluded = str(error)
    wanted = NOTHING_LEFT if not rest else (rest, len(expected))
    if excluded != wanted:
        failures.append(f"exclude {pattern!r}: {str(excluded)[:120]} != {str(wanted)[:120]}")
    return failures, bool(expected)


def main():
    import glob

    if not hasattr(glob, "translate"):
        code = rerun_under_translate()
        if code is None:
            print("selection_translate: no interpreter with glob.translate; skipped")
            return 0
        return code
    import tovra._native as native

    paths = library_paths()
    generator = random.Random(20241216)
    failures = []
    selecting = 0
    patterns = [make_pattern(paths, generator) for _ in range(1500)]
    for pattern in patterns:
        found, selected = check(native, paths, pattern)
        failures.extend(found)
        selecting += selected
    summary = f"{len(patterns)} patterns over {len(paths)} paths, {selecting} selecting files"
    return snapshot_common.report("selection_translate", failures, summary)


if __name__ == "__main__":
    sys.exit(main())
