"""Our node list against CPython's `ast.walk`, on every standard-library file.

For the standard library of CPython 3.12 and of 3.13, every file that the interpreter's own
`ast.parse` accepts must parse with us (target 3.13), and the nodes we list (kind name and span, in
breadth-first order) must equal what `ast.walk` gives, once these differences are taken out:

- CPython's expression-context, operator and `type_ignores` nodes, which our node view never lists;
- CPython keeps the text of a self-documenting field (`f"{x=}"`) as a constant merged with the
  literal text before the field, overlapping the field; we list only the literal text: such a
  constant is cut where the field starts, and dropped when nothing of it is left;
- CPython 3.12 adds a zero-width empty constant to some format specs;
- an implicitly concatenated empty plain string (`"" f"{x}"`) forms a constant in our list, which
  CPython drops (the dump marks the constants that are literal runs, so only those are looked at).

Usage: python_nodes.py NODE_DUMP. Each interpreter runs this script itself (with --corpus) so that
its own `ast` judges its own library; files are shared among worker processes. Prints the files
compared and the differences found, and fails when there are differences or an interpreter is
missing.
"""

import argparse
import ast
import collections
import io
import multiprocessing
import os
import subprocess
import sys
import sysconfig
import tokenize
import warnings

from python_interpreters import find_interpreters

REQUIRED_MINORS = (12, 13)
SHOWN_DIFFERENCES = 20
SKIPPED = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop, ast.type_ignore)


# ---- the driver ---------------------------------------------------------------------------------


def drive(dump):
    interpreters = find_interpreters()
    missing = [m for m in REQUIRED_MINORS if m not in interpreters]
    if missing:
        print("missing interpreters: " + ", ".join(f"3.{m}" for m in missing))
        return 1
    failed = False
    for minor in REQUIRED_MINORS:
        run = subprocess.run([interpreters[minor], __file__, "--corpus", dump], text=True,
                             capture_output=True)
        sys.stdout.write(run.stdout)
        sys.stderr.write(run.stderr)
        failed = failed or run.returncode != 0
    return 1 if failed else 0


# ---- one interpreter's library ------------------------------------------------------------------


def library_files():
    library = sysconfig.get_paths()["stdlib"]
    files = []
    for folder, _, names in os.walk(library):
        files.extend(os.path.join(folder, name) for name in names if name.endswith(".py"))
    return sorted(files)


def position(node):
    return (node.lineno, node.col_offset)


def end_position(node):
    return (node.end_lineno, node.end_col_offset)


def line(kind, start=None, end=None):
    if start is None:
        return kind
    return f"{kind} {start[0]}:{start[1]}-{end[0]}:{end[1]}"


def joined_values(values):
    """The values of a JoinedStr as our view lists them (see the module docstring)."""
    kept = []
    for i, value in enumerate(values):
        if isinstance(value, ast.Constant):
            start, end = position(value), end_position(value)
            if value.value == "" and start == end:
                continue
            following = values[i + 1] if i + 1 < len(values) else None
            if isinstance(following, ast.FormattedValue) and end > position(following):
                if start >= position(following):
                    continue
                kept.append(("Constant", start, position(following)))
                continue
        kept.append(value)
    return kept


def expected_nodes(tree):
    """CPython's breadth-first walk in our format."""
    out = []
    queue = collections.deque([tree])
    while queue:
        node = queue.popleft()
        if isinstance(node, tuple):
            out.append(line(*node))
            continue
        if hasattr(node, "lineno"):
            out.append(line(type(node).__name__, position(node), end_position(node)))
        else:
            out.append(type(node).__name__)
        children = [c for c in ast.iter_child_nodes(node) if not isinstance(c, SKIPPED)]
        if isinstance(node, ast.JoinedStr):
            children = joined_values(children)
        queue.extend(children)
    return out


def only_empty_strings(lines, start, end):
    """Whether the source between two positions holds nothing but empty plain strings."""
    (first_line, first_column), (last_line, last_column) = start, end
    if first_line == last_line:
        piece = lines[first_line - 1][first_column:last_column]
    else:
        piece = lines[first_line - 1][first_column:] + b"".join(
            lines[first_line:last_line - 1]) + lines[last_line - 1][:last_column]
    try:
        tokens = list(tokenize.generate_tokens(io.StringIO(piece.decode("utf-8")).readline))
    except (tokenize.TokenError, SyntaxError, UnicodeDecodeError):
        return False
    layout = (tokenize.NL, tokenize.NEWLINE, tokenize.COMMENT, tokenize.INDENT, tokenize.DEDENT,
              tokenize.ENDMARKER)
    # Empty f-strings between the plain parts (`"" f"" ""`) add nothing to the run either.
    empty_fstring = (getattr(tokenize, "FSTRING_START", None), getattr(tokenize, "FSTRING_END", None))
    strings = [t for t in tokens if t.type not in layout and t.type not in empty_fstring]
    return bool(strings) and all(
        t.type == tokenize.STRING and ast.literal_eval(t.string) in ("", b"") for t in strings)


def ours_normalised(ours, source):
    """Our list without literal runs made of empty plain strings only, run marks removed."""
    lines = source.encode("utf-8").splitlines(keepends=True)
    kept = []
    for entry in ours:
        if not entry.endswith(" run"):
            kept.append(entry)
            continue
        entry = entry[:-4]
        start, _, end = entry.partition(" ")[2].partition("-")
        start = tuple(int(x) for x in start.split(":"))
        end = tuple(int(x) for x in end.split(":"))
        if not only_empty_strings(lines, start, end):
            kept.append(entry)
    return kept


class NodeDump:
    def __init__(self, dump):
        self.process = subprocess.Popen([dump], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def nodes(self, source):
        data = source.encode("utf-8", "surrogatepass")
        self.process.stdin.write(b"%d\n" % len(data) + data)
        self.process.stdin.flush()
        header = self.process.stdout.readline().decode("utf-8", "replace").rstrip("\n")
        if not header.startswith("ok "):
            return None, header
        count = int(header[3:])
        return [self.process.stdout.readline().decode("utf-8").rstrip("\n")
                for _ in range(count)], None

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def first_difference(ours, expected):
    for i, (a, b) in enumerate(zip(ours, expected)):
        if a != b:
            return f"node {i}: ours {a!r}, CPython {b!r}"
    return f"{len(ours)} nodes, CPython {len(expected)}"


def check_files(job):
    dump, paths = job
    warnings.simplefilter("ignore")
    compared, skipped, differences = 0, 0, []
    tool = NodeDump(dump)
    try:
        for path in paths:
            try:
                with tokenize.open(path) as handle:
                    source = handle.read()
                tree = ast.parse(source)
            except (SyntaxError, ValueError, UnicodeDecodeError, RecursionError, MemoryError):
                skipped += 1
                continue
            compared += 1
            expected = expected_nodes(tree)
            ours, failure = tool.nodes(source)
            if ours is None:
                differences.append(f"{path}: refused: {failure}")
                continue
            ours = ours_normalised(ours, source)
            if ours != expected:
                differences.append(f"{path}: {first_difference(ours, expected)}")
    finally:
        tool.close()
    return compared, skipped, differences


def check_corpus(dump):
    files = library_files()
    workers = max(1, min(len(os.sched_getaffinity(0)), 8))
    jobs = [(dump, files[i::workers]) for i in range(workers)]
    with multiprocessing.Pool(workers) as pool:
        results = pool.map(check_files, jobs)
    compared = sum(r[0] for r in results)
    skipped = sum(r[1] for r in results)
    differences = [d for r in results for d in r[2]]
    version = "%d.%d.%d" % sys.version_info[:3]
    print(f"CPython {version}: {compared} files compared, {skipped} refused by CPython and "
          f"skipped, {len(differences)} differences")
    for difference in differences[:SHOWN_DIFFERENCES]:
        print("  " + difference)
    return 1 if differences or compared == 0 else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", action="store_true",
                        help="check this interpreter's library only")
    parser.add_argument("dump", help="the node_dump executable")
    arguments = parser.parse_args()
    if arguments.corpus:
        return check_corpus(arguments.dump)
    return drive(arguments.dump)


if __name__ == "__main__":
    sys.exit(main())
