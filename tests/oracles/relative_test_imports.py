"""TFT102 through the batch functions against CPython's own `ast` on a test package.

Every `.py` file below the tree (default: the `test` package of each interpreter's own standard
library; CPython 3.12 and 3.13 in turn) becomes one request of a single batch in the test scope,
its path "tests/" followed by its path below the tree, planned for the running interpreter's
version and evaluated with TFT102 selected. For each file that the interpreter's `ast.parse`
accepts, the findings are the `ast.ImportFrom` nodes with a level above 0, wherever they stand,
at their line and byte column, in the order of a breadth-first walk from the module that takes
every `from` import before any plain import; none carries a message, a remediation or a path.
The same files in the runtime scope give no finding at all.

Files are read as Python reads source files (`tokenize.open`); those it cannot decode are left out.
Without --tree, a fixed sample of one file in two of the test package is judged unless --full is
given.
Usage: relative_test_imports.py [--tree DIR] [--full]   (under CPython 3.12 and 3.13, each judging
its own)
"""

import ast
import collections
import os
import sys
import sysconfig
import warnings

from module_corpus import read_source, tree_main

import tovra._native as native

SHOWN_DIFFERENCES = 20
# The share of the test package's files judged without --full (CI runs the sample).
SAMPLE_SHARE = 2


def breadth_first(tree):
    """The module's nodes, breadth first, children in field order."""
    queue = collections.deque([tree])
    while queue:
        node = queue.popleft()
        yield node
        queue.extend(ast.iter_child_nodes(node))


def expected_findings(source):
    """None when the interpreter refuses the source, else the positions of its relative imports."""
    try:
        tree = ast.parse(source)
    except (SyntaxError, ValueError, RecursionError, MemoryError, OverflowError):
        return None
    # `ast` columns are UTF-8 byte offsets, as ours are.
    return [(node.lineno, node.col_offset) for node in breadth_first(tree)
            if isinstance(node, ast.ImportFrom) and node.level > 0]


def request(source, path, scope):
    parts = path.split("/")[1:]
    rest = ([], [("root", "src/pkg")], {}, [], "", {}, ["test"])
    return (source, ["TFT102"], scope, None, False, {}, path, [], parts, False, "pkg", rest)


def evaluated(sources, paths, scope):
    batch, questions, unparsed = native.plan_native_execution_batch(
        [request(s, p, scope) for s, p in zip(sources, paths)], [], [], 3, sys.version_info.minor)
    return native.evaluate_native_execution_batch(batch, [{} for _ in sources]), questions, unparsed


def check_tree(root, files, label):
    warnings.simplefilter("ignore")
    paths, sources = [], []
    for path in files:
        source = read_source(path)
        if source is not None:
            paths.append("tests/" + os.path.relpath(path, root).replace(os.sep, "/"))
            sources.append(source)
    results, questions, unparsed = evaluated(sources, paths, "test")
    expectations = [expected_findings(source) for source in sources]
    differences = []
    refused = [i for i, e in enumerate(expectations) if e is None]
    if unparsed != refused:
        differences.append(f"refused files differ: ours {unparsed[:5]}, CPython's {refused[:5]}")
    if any(questions):
        differences.append("questions were planned, but TFT102 asks none")
    count = 0
    for path, expected, findings in zip(paths, expectations, results):
        if expected is None:
            continue
        count += len(expected)
        for finding in findings:
            if finding[0] != "TFT102" or finding[1] is not None or finding[4:] != (None, None):
                differences.append(f"{path}: {finding!r} is not a bare TFT102 position")
        ours = [(line, column) for _, _, line, column, _, _ in findings]
        if ours != expected:
            missing = [p for p in expected if p not in ours][:3]
            extra = [p for p in ours if p not in expected][:3]
            order = " (same positions, other order)" if sorted(ours) == sorted(expected) else ""
            differences.append(f"{path}: {len(ours)} findings, expected {len(expected)}; "
                               f"missing {missing}, extra {extra}{order}")
    runtime, _, _ = evaluated(sources, paths, "root")
    if any(runtime):
        differences.append("findings in the runtime scope")
    version = "%d.%d.%d" % sys.version_info[:3]
    print(f"relative test imports, CPython {version}, {label}: {len(sources)} files, "
          f"{len(refused)} refused, {count} relative imports, {len(differences)} differences")
    for difference in differences[:SHOWN_DIFFERENCES]:
        print("  " + difference)
    return 1 if differences or not sources else 0


def main():
    return tree_main(check_tree, __doc__.splitlines()[0], SAMPLE_SHARE, "the test package",
                     lambda: os.path.join(sysconfig.get_paths()["stdlib"], "test"))


if __name__ == "__main__":
    sys.exit(main())
