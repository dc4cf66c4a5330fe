"""list_syntax_nodes and check_syntax against CPython's `ast`, on the standard libraries.

For the standard library of CPython 3.12 and of 3.13 (a fixed sample of about one file in
SAMPLE_SHARE unless `--full` or TOVRA_FULL=1), every file that the interpreter's own
`ast.parse` accepts must be accepted by `check_syntax` for that interpreter's version, and the
nodes `list_syntax_nodes` lists (kind name and span, in breadth-first order) must equal what
`ast.walk` gives, once these differences are taken out:

- CPython's expression-context, operator and `type_ignores` nodes, which our node view never lists;
- CPython keeps the text of a self-documenting field (`f"{x=}"`) as a constant merged with the
  literal text before the field, overlapping the field; we list only the literal text: such a
  constant is cut where the field starts, and dropped when nothing of it is left;
- CPython 3.12 keeps empty constants in some format specs (zero-width ones, and the pieces of
  text that decode to nothing, such as a line continuation); 3.13 drops them, as we do;
- an implicitly concatenated empty plain string (`"" f"{x}"`) forms a constant in our list, which
  CPython drops: a constant of ours that CPython does not have is passed over when its text is
  nothing but empty plain strings.

Each interpreter runs this script itself (module_corpus) so that its own `ast` judges its own
library. Prints the files compared and the differences found, and fails when there are
differences or an interpreter is missing.
"""

import ast
import collections
import io
import sys
import tokenize

import module_corpus
import tovra._native as native

# The share of library files checked without --full (CI runs the sample).
SAMPLE_SHARE = 2

SKIPPED = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop, ast.type_ignore)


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
            if value.value == "":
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


def our_nodes(source, minor):
    """Our list in the format of `expected_nodes`."""
    out = []
    for kind, span in native.list_syntax_nodes(source, 3, minor):
        out.append(kind if span is None else line(kind, span[:2], span[2:]))
    return out


def empty_strings_only(entry, lines):
    """Whether our entry is a constant whose text is nothing but empty plain strings."""
    kind, _, place = entry.partition(" ")
    if kind != "Constant" or not place:
        return False
    start, _, end = place.partition("-")
    return only_empty_strings(lines, tuple(int(x) for x in start.split(":")),
                              tuple(int(x) for x in end.split(":")))


def difference(ours, expected, source):
    """None when the lists agree; otherwise where they first part."""
    lines = None
    i = j = 0
    while i < len(ours) and j < len(expected):
        if ours[i] == expected[j]:
            i, j = i + 1, j + 1
            continue
        lines = lines or source.encode("utf-8", "surrogatepass").splitlines(keepends=True)
        if not empty_strings_only(ours[i], lines):
            return f"node {i}: ours {ours[i]!r}, CPython {expected[j]!r}"
        i += 1
    if j < len(expected):
        return f"{len(ours)} nodes, CPython {len(expected)}"
    lines = lines or source.encode("utf-8", "surrogatepass").splitlines(keepends=True)
    extra = [entry for entry in ours[i:] if not empty_strings_only(entry, lines)]
    return f"node {i}: ours {extra[0]!r}, CPython none" if extra else None


def check(source):
    try:
        tree = ast.parse(source)
    except (SyntaxError, ValueError, RecursionError, MemoryError):
        return "refused by CPython", None
    minor = sys.version_info.minor
    refusal = native.check_syntax(source, 3, minor)
    if refusal is not None:
        return "compared", f"check_syntax refused: {refusal}"
    return "compared", difference(our_nodes(source, minor), expected_nodes(tree), source)


if __name__ == "__main__":
    sys.exit(module_corpus.main("list_syntax_nodes vs ast.walk", check, __doc__.splitlines()[0],
                                sample_share=SAMPLE_SHARE))
