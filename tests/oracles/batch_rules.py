"""The batch functions against CPython's own `ast` and `tokenize` on a whole tree of Python files.

Every `.py` file below the tree (default: each interpreter's own standard library; CPython 3.12
and 3.13 in turn) becomes one request of a single batch, planned for the running
interpreter's version and evaluated with the thin hygiene rules selected:

- the unparsed indices are the files that the interpreter's `ast.parse` refuses;
- TFH002 reports, per file, the COMMENT tokens of `tokenize` whose stripped text starts with none
  of the directive prefixes, at the token's line and character column;
- TFH004 reports the `ast.Assert` nodes at their line and byte column;
- TFR601 reports "source file has N lines", without position, exactly when
  `len(source.splitlines())` passes the limit;
- TFR103 (no role) reports every plain-name target of a top-level assignment or annotated
  assignment that looks like a constant, judged character by character with `str.isupper()` and
  `str.islower()` (names holding a character unassigned in the interpreter's Unicode are left out),
  at its statement;
- TFL001 reports every `ast.ImportFrom` with a level above 0, and TFL002 every one importing "*",
  at the statement's line and byte column.

Files are read as Python reads source files (`tokenize.open`); those it cannot decode are left out.
Without --tree, a fixed sample of one library file in four is judged unless --full is given.
Usage: batch_rules.py [--tree DIR] [--full]   (under CPython 3.12 and 3.13, each judging its own)
"""

import ast
import io
import multiprocessing
import os
import sys
import tokenize
import unicodedata
import warnings

from module_corpus import read_source, tree_main

import tovra._native as native

SHOWN_DIFFERENCES = 20
DIRECTIVE_PREFIXES = ("#!", "# -*-", "# coding:", "# noqa", "# type:", "# pyright:", "# pylint:",
                      "# pragma:")
CODES = ["TFH002", "TFH004", "TFR601", "TFR103", "TFL001", "TFL002"]
LINE_LIMIT = 400
# The share of library files judged without --full (CI runs the sample).
SAMPLE_SHARE = 4


def cpython_tree(source):
    """The interpreter's syntax tree of the source, or None when it refuses the source."""
    try:
        return ast.parse(source)
    except (SyntaxError, ValueError, RecursionError, MemoryError, OverflowError):
        return None


def expected_findings(source):
    """None when the interpreter refuses the source, else its TFH002 and TFH004 positions."""
    warnings.simplefilter("ignore")
    tree = cpython_tree(source)
    if tree is None:
        return None
    return {"TFH002": remark_comments(source), "TFH004": asserts(tree),
            "TFR601": line_budget(source), "TFR103": constant_targets(tree),
            "TFL001": from_imports(tree, lambda n: n.level > 0),
            "TFL002": from_imports(tree, lambda n: any(a.name == "*" for a in n.names))}


def remark_comments(source):
    tokens = tokenize.generate_tokens(io.StringIO(source).readline)
    return sorted((t.start[0], t.start[1]) for t in tokens
                  if t.type == tokenize.COMMENT and not t.string.strip().startswith(DIRECTIVE_PREFIXES))


def asserts(tree):
    return sorted((n.lineno, n.col_offset) for n in ast.walk(tree) if isinstance(n, ast.Assert))


def from_imports(tree, picked):
    return sorted((n.lineno, n.col_offset) for n in ast.walk(tree)
                  if isinstance(n, ast.ImportFrom) and picked(n))


def line_budget(source):
    lines = len(source.splitlines())
    return [(None, None, f"source file has {lines} lines")] if lines > LINE_LIMIT else []


def looks_like_constant(name):
    return (name != "" and not name.startswith("_") and not any(c.islower() for c in name)
            and any(c.isupper() for c in name))


def judged(name):
    """Whether every character of the name is assigned in this interpreter's Unicode."""
    return all(unicodedata.category(c) != "Cn" for c in name)


def constant_targets(tree):
    found = []
    for statement in tree.body:
        if isinstance(statement, ast.Assign):
            targets = statement.targets
        elif isinstance(statement, ast.AnnAssign):
            targets = [statement.target]
        else:
            continue
        names = [t.id for t in targets if isinstance(t, ast.Name)]
        if not all(judged(name) for name in names):
            return None
        found += [(statement.lineno, statement.col_offset)
                  for name in names if looks_like_constant(name)]
    return sorted(found)


def request(source, path):
    rest = ([], [], {}, [], "", {}, [])
    return (source, CODES, "root", None, False, {"max_file_lines": LINE_LIMIT}, path, [],
            path.split("/"), False, "pkg", rest)


def positions(findings, code):
    if code == "TFR601":
        return [(line, column, message) for found, _, line, column, message, _ in findings
                if found == code]
    return sorted((line, column) for found, _, line, column, _, _ in findings if found == code)


def check_tree(root, files, label):
    warnings.simplefilter("ignore")
    paths, sources = [], []
    for path in files:
        source = read_source(path)
        if source is not None:
            paths.append(os.path.relpath(path, root))
            sources.append(source)
    minor = sys.version_info.minor
    batch, questions, unparsed = native.plan_native_execution_batch(
        [request(s, p) for s, p in zip(sources, paths)], [], [], 3, minor)
    results = native.evaluate_native_execution_batch(batch, [{} for _ in sources])
    differences = []
    workers = max(1, min(len(os.sched_getaffinity(0)), 8))
    with multiprocessing.Pool(workers) as pool:
        expectations = pool.map(expected_findings, sources, chunksize=16)
    refused = [i for i, e in enumerate(expectations) if e is None]
    if unparsed != refused:
        ours, theirs = set(unparsed), set(refused)
        differences += [f"{paths[i]}: refused by us only" for i in sorted(ours - theirs)]
        differences += [f"{paths[i]}: refused by CPython only" for i in sorted(theirs - ours)]
    if any(questions):
        differences.append("questions were planned, but no selected code asks any")
    counts = {code: 0 for code in CODES}
    for path, expectation, findings in zip(paths, expectations, results):
        if expectation is None:
            if findings:
                differences.append(f"{path}: findings for a source that did not parse")
            continue
        for finding in findings:
            texts = finding[4] is not None and finding[0] != "TFR601"
            if finding[1] is not None or texts or finding[5] is not None:
                differences.append(f"{path}: {finding!r} carries texts or a path")
        for code, expected in expectation.items():
            if expected is None:
                continue
            ours = positions(findings, code)
            counts[code] += len(expected)
            if ours != expected:
                missing = sorted(set(expected) - set(ours))[:3]
                extra = sorted(set(ours) - set(expected))[:3]
                differences.append(f"{path}: {code} {len(ours)} findings, expected "
                                   f"{len(expected)}; missing {missing}, extra {extra}")
    version = "%d.%d.%d" % sys.version_info[:3]
    print(f"batch rules, CPython {version}, {label}: {len(sources)} files, {len(refused)} refused, "
          f"{counts['TFH002']} remark comments, {counts['TFH004']} asserts, "
          f"{counts['TFR601']} files over {LINE_LIMIT} lines, {counts['TFR103']} constants, "
          f"{counts['TFL001']} relative and {counts['TFL002']} star imports, "
          f"{len(differences)} differences")
    for difference in differences[:SHOWN_DIFFERENCES]:
        print("  " + difference)
    return 1 if differences or not sources else 0


def main():
    return tree_main(check_tree, __doc__.splitlines()[0], SAMPLE_SHARE)


if __name__ == "__main__":
    sys.exit(main())
