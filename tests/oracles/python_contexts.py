"""Expression contexts of the node view against CPython's `ast`, on the standard libraries.

For the standard library of CPython 3.12 and of 3.13 (a fixed sample unless `--full` is given;
the .py files under `--tree DIR` instead, whole), every Name, Attribute, Subscript, Starred,
List and Tuple node that the node view lists must carry the context (Load, Store or Del) that
the interpreter's own `ast.parse` gives it: the nodes of both sides are taken in breadth-first
order, each with its kind, span and context, and the two lists must be equal.

Known differences: none.

Usage: python_contexts.py PROBE_TOOL [--tree DIR] [--full]. The probe tool
(tests/oracles/tools/python_context_probe.cpp) lists our side. Prints the files compared and the
differences found, and fails when there are differences or an interpreter is missing.
"""

import ast
import collections
import sys

import module_corpus

KINDS = (ast.Name, ast.Attribute, ast.Subscript, ast.Starred, ast.List, ast.Tuple)
TOOL_VARIABLE = "TOVRA_CONTEXT_PROBE"
SAMPLE_SHARE = 6

def expected_contexts(tree):
    """CPython's nodes with a context, breadth first, in the probe's format."""
    out = []
    queue = collections.deque([tree])
    while queue:
        node = queue.popleft()
        if isinstance(node, KINDS):
            out.append(f"{type(node).__name__} {node.lineno}:{node.col_offset}-"
                       f"{node.end_lineno}:{node.end_col_offset} {type(node.ctx).__name__}")
        queue.extend(ast.iter_child_nodes(node))
    return out


def our_contexts(source):
    """Ours, or None when we refuse the source."""
    return module_corpus.probe_answer(TOOL_VARIABLE, source)


def check(source):
    try:
        tree = ast.parse(source)
    except (SyntaxError, ValueError, RecursionError, MemoryError):
        return "refused by CPython", None
    ours = our_contexts(source)
    if ours is None:
        return "compared", "refused by our parser"
    expected = expected_contexts(tree)
    for i, (mine, theirs) in enumerate(zip(ours, expected)):
        if mine != theirs:
            return "compared", f"node {i}: ours {mine!r}, CPython {theirs!r}"
    if len(ours) != len(expected):
        return "compared", f"{len(ours)} nodes with a context, CPython {len(expected)}"
    return "compared", None


if __name__ == "__main__":
    sys.exit(module_corpus.main("expression contexts vs ast", check, __doc__.splitlines()[0],
                                tool_variable=TOOL_VARIABLE, sample_share=SAMPLE_SHARE))
