"""The Dagster pack's reading of decorators and signatures against a plain Python model, on a
whole tree of Python files.

Every function of every `.py` file below the tree (default: each interpreter's own standard
library; CPython 3.12 and 3.13 in turn) gets, above its topmost decorator and with the
indentation of its `def` line, one of five variants in turn: a line "@asset" (an asset
callback), "@asset" and a comment line (not one: the walk stops at the comment), nothing, a
dotted and called asset decorator and a blank line (a callback), or a decorator call spanning
lines (not one). Every other group of five functions has its first positional parameter renamed
to "context", so that the rule's verdict turns on how the signature is read. The file, named
defs/assets/corpus/assets.py, is evaluated with TPDG007 selected, once as it is and once with
CRLF line ends. The model, written in Python from the rule's text, reads the source as the rule
does: lines split at "\\n", White_Space trimming, the decorator walk upward over "@" lines (a
decorator call spanning lines or a comment between decorators ends it), the signature joined up
to the colon that closes it, the positional names cut at the first "*". It reports every
callback whose positional names are not exactly "context", at the position CPython's `ast`
gives its `def`. Both line-end forms must match the model.

As information, the output counts the callbacks on whose positional parameters the model and
CPython's `ast` agree; they disagree only where the reading of the text is a heuristic (commas
inside annotations, defaults or the return annotation, a trailing comma of a wrapped signature,
comments inside the signature).

Files are read as Python reads source files (`tokenize.open`); those it cannot decode, and those
that no longer parse once decorated, are left out. Without --tree, a fixed sample of one library
file in six is judged unless --full is given.
Usage: dagster_text.py [--tree DIR] [--full]   (under CPython 3.12 and 3.13, each judging its own)
"""

import ast
import multiprocessing
import os
import sys
import warnings

from module_corpus import read_source, tree_main

import tovra._native as native

SAMPLE_SHARE = 6
SHOWN_DIFFERENCES = 20
PATH = "shop/defs/assets/corpus/assets.py"
ASSET_DECORATORS = ("asset", "dbt_assets", "multi_asset")
# The Unicode White_Space property: Python's str.isspace without U+001C to U+001F.
WHITE_SPACE = frozenset([chr(c) for c in (*range(0x09, 0x0E), 0x20, 0x85, 0xA0, 0x1680,
                                          *range(0x2000, 0x200B), 0x2028, 0x2029, 0x202F, 0x205F,
                                          0x3000)])


def trim(text):
    start, end = 0, len(text)
    while start < end and text[start] in WHITE_SPACE:
        start += 1
    while end > start and text[end - 1] in WHITE_SPACE:
        end -= 1
    return text[start:end]


def decorators(lines, line):
    names = []
    for number in range(min(max(line, 1) - 1, len(lines)), 0, -1):
        text = trim(lines[number - 1])
        if not text:
            continue
        if not text.startswith("@"):
            break
        names.append(text[1:].split("(", 1)[0].rsplit(".", 1)[-1])
    return names


def signature_source(lines, line):
    line = max(line, 1)
    if line > len(lines):
        return ""
    parts, depth = [], 0
    for text in lines[line - 1:]:
        trimmed = trim(text)
        parts.append(trimmed)
        if trimmed:
            depth += sum(trimmed.count(c) for c in "([") - sum(trimmed.count(c) for c in ")]")
        if depth <= 0 and ":" in trimmed:
            break
    return "".join(parts)


def positional_parameter_names(lines, line):
    signature = signature_source(lines, line)
    if "(" not in signature:
        return []
    parameters = signature.split("(", 1)[1].split("*", 1)[0]
    names = []
    for piece in parameters.split(","):
        piece = trim(piece)
        if not piece or piece == "/":
            continue
        cut = min([piece.find(c) for c in "=:)" if c in piece], default=len(piece))
        name = trim(piece[:cut])
        if name not in ("self", "cls"):
            names.append(name)
    return names


def functions(tree):
    return [node for node in ast.walk(tree)
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef))]


# What goes above the topmost decorator of the i-th function (i modulo 5): "@asset" (a
# callback), "@asset" and a comment line (the walk stops at the comment), nothing, "@asset" and a
# blank line (a callback), or a decorator call spanning lines (the walk stops at its last line).
VARIANTS = (["@asset"], ["@asset", "# note"], [], ["@dg.asset(name='(x')", ""],
            ["@dg.multi_asset(", "    group='g',", ")"])


def rename_first_parameter(lines, node):
    """Renames the function's first positional parameter other than self and cls to "context",
    in the source text, unless a parameter is named so already."""
    arguments = node.args.posonlyargs + node.args.args
    names = [a.arg for a in arguments + node.args.kwonlyargs]
    if node.args.vararg:
        names.append(node.args.vararg.arg)
    if node.args.kwarg:
        names.append(node.args.kwarg.arg)
    first = next((a for a in arguments if a.arg not in ("self", "cls")), None)
    if first is None or "context" in names:
        return
    text = lines[first.lineno - 1].encode("utf-8", "surrogatepass")
    name = first.arg.encode("utf-8")
    if text[first.col_offset:first.col_offset + len(name)] != name:
        return
    lines[first.lineno - 1] = (text[:first.col_offset] + b"context" +
                               text[first.col_offset + len(name):]).decode("utf-8",
                                                                           "surrogatepass")


def decorated(source):
    """The source with the decorator variants above every function and the first parameter of
    every other one renamed to "context", or None when the interpreter refuses the source before
    or after."""
    try:
        tree = ast.parse(source)
    except (SyntaxError, ValueError, RecursionError, MemoryError, OverflowError):
        return None
    lines = source.split("\n")
    inserts = {}
    for index, node in enumerate(sorted(functions(tree), key=lambda n: (n.lineno, n.col_offset))):
        if (index // len(VARIANTS)) % 2 == 0:
            rename_first_parameter(lines, node)
        top = min([node.lineno] + [d.lineno for d in node.decorator_list])
        definition = lines[node.lineno - 1]
        indent = definition[:len(definition) - len(definition.lstrip(" \t\f"))]
        inserts[top] = [indent + text if text else "" for text in
                        VARIANTS[index % len(VARIANTS)]]
    for top in sorted(inserts, reverse=True):
        lines[top - 1:top - 1] = inserts[top]
    changed = "\n".join(lines)
    try:
        ast.parse(changed)
    except (SyntaxError, ValueError, RecursionError, MemoryError, OverflowError):
        return None
    return changed


def expectation(source):
    """(decorated source, model findings, callbacks, callbacks on which model and ast agree), or
    None when the file is left out."""
    warnings.simplefilter("ignore")
    changed = decorated(source)
    if changed is None:
        return None
    lines = changed.split("\n")
    findings, callbacks, agreeing = [], 0, 0
    for node in functions(ast.parse(changed)):
        if not any(name in ASSET_DECORATORS for name in decorators(lines, node.lineno)):
            continue
        callbacks += 1
        names = positional_parameter_names(lines, node.lineno)
        arguments = node.args.posonlyargs + node.args.args
        if names == [a.arg for a in arguments if a.arg not in ("self", "cls")]:
            agreeing += 1
        if names != ["context"]:
            findings.append((node.lineno, node.col_offset))
    return changed, sorted(findings), callbacks, agreeing


def request(source):
    rest = ([], [], {}, [], "", {}, [])
    return (source, ["TPDG007"], "root", None, False, {}, PATH, [], PATH.split("/")[1:], False,
            "shop", rest)


def check_tree(root, files, label):
    warnings.simplefilter("ignore")
    paths, sources = [], []
    for path in files:
        source = read_source(path)
        if source is not None:
            paths.append(os.path.relpath(path, root))
            sources.append(source)
    workers = max(1, min(len(os.sched_getaffinity(0)), 8))
    with multiprocessing.Pool(workers) as pool:
        expectations = pool.map(expectation, sources, chunksize=16)
    kept = [(path, e) for path, e in zip(paths, expectations) if e is not None]
    requests = [request(e[0]) for _, e in kept]
    requests += [request(e[0].replace("\n", "\r\n")) for _, e in kept]
    batch, _, unparsed = native.plan_native_execution_batch(requests, [], [], 3,
                                                            sys.version_info.minor)
    results = native.evaluate_native_execution_batch(batch, [{} for _ in requests])
    differences = [f"{kept[i % len(kept)][0]}: refused by us" for i in unparsed]
    callbacks = agreeing = reported = 0
    for index, findings in enumerate(results):
        path, (_, expected, count, agree) = kept[index % len(kept)]
        form = "LF" if index < len(kept) else "CRLF"
        ours = sorted((line, column) for code, found_path, line, column, message, remediation
                      in findings
                      if (code, found_path, message, remediation) == ("TPDG007", None, None, None))
        if len(ours) != len(findings):
            differences.append(f"{path} ({form}): findings of another form {findings[:2]!r}")
        if ours != expected:
            missing = sorted(set(expected) - set(ours))[:3]
            extra = sorted(set(ours) - set(expected))[:3]
            differences.append(f"{path} ({form}): {len(ours)} findings, expected "
                               f"{len(expected)}; missing {missing}, extra {extra}")
        if index < len(kept):
            callbacks, agreeing, reported = callbacks + count, agreeing + agree, \
                reported + len(expected)
    version = "%d.%d.%d" % sys.version_info[:3]
    print(f"dagster text, CPython {version}, {label}: {len(kept)} files of {len(sources)}, "
          f"{callbacks} callbacks, {reported} reported, positional names agreeing with ast on "
          f"{agreeing}, {len(differences)} differences")
    for difference in differences[:SHOWN_DIFFERENCES]:
        print("  " + difference)
    return 1 if differences or not kept else 0


def main():
    return tree_main(check_tree, __doc__.splitlines()[0], SAMPLE_SHARE)


if __name__ == "__main__":
    sys.exit(main())
