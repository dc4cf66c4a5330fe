"""list_syntax_nodes and check_syntax against CPython's `ast`, on the standard libraries.

For the standard library of CPython 3.12 and of 3.13 (a fixed sample of about one file in
SAMPLE_SHARE unless `--full` or TOVRA_FULL=1), every file that the interpreter's own
`ast.parse` accepts must be accepted by `check_syntax` for that interpreter's version, and the
nodes `list_syntax_nodes` lists (kind name and span, in breadth-first order) must equal what
`ast.walk` gives, once these differences are taken out:

- CPython's expression-context, operator and `type_ignores` nodes, which our node view never lists;
- CPython keeps the text of a self-documenting field (`f"{x=}"`) as a constant merged with the
  literal text before the field, overlapping the field; we list only the literal text: such a
  constant is cut where the field starts, and dropped when its literal text is empty (nothing
  before the field, or plain strings that decode to nothing). When that text lies wholly in
  strings before the f-string that holds the field (`"a" f"{x=}"`), our constant must start
  where CPython's does and end before that f-string;
- CPython 3.12 keeps empty constants in some format specs (zero-width ones, and the pieces of
  text that decode to nothing, such as a line continuation); 3.13 drops them, as we do.

Each interpreter runs this script itself (module_corpus) so that its own `ast` judges its own
library. Prints the files compared and the differences found, and fails when there are
differences or an interpreter is missing.
"""

import ast
import collections
import re
import sys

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


def source_text(lines, start, end):
    """The source between two positions (columns in UTF-8 bytes), decoded."""
    (first_line, first_column), (last_line, last_column) = start, end
    if first_line == last_line:
        piece = lines[first_line - 1][first_column:last_column]
    else:
        piece = lines[first_line - 1][first_column:] + b"".join(
            lines[first_line:last_line - 1]) + lines[last_line - 1][:last_column]
    return piece.decode("utf-8", "surrogatepass")


# An f-string's prefix and opening quote, at the end of a text.
FSTRING_OPENER = re.compile(r"(?<!\w)[rR]?[fF][rR]?(\'\'\'|\"\"\"|\'|\")\Z")


class EndsBefore:
    """A constant that starts at `start` and ends after it, at `end` at the latest."""

    def __init__(self, start, end):
        self.start, self.end = start, end

    def agrees(self, entry):
        kind, _, place = entry.partition(" ")
        if kind != "Constant" or not place:
            return False
        start, _, end = place.partition("-")
        start, end = (tuple(int(x) for x in point.split(":")) for point in (start, end))
        return start == self.start and start < end <= self.end

    def __repr__(self):
        return f"Constant {line('', self.start, self.end).strip()} or ending sooner"


def literal_part(constant, field, lines):
    """What our view lists of a constant that CPython merged with the text of the
    self-documenting field after it: None, a (kind, start, end) tuple, or an EndsBefore."""
    start, cut = position(constant), position(field)
    if start >= cut:
        return None
    # The field's text runs from after its brace to the constant's end; what comes before it in
    # the value is the literal text.
    debug = source_text(lines, (cut[0], cut[1] + 1), end_position(constant))
    value = constant.value
    if value.endswith(debug) and not value[:len(value) - len(debug)]:
        return None
    before = source_text(lines, start, cut)
    opener = FSTRING_OPENER.search(before)
    if opener is None:
        return ("Constant", start, cut)
    opened = before[:opener.start()].encode("utf-8", "surrogatepass")
    last_break = opened.rfind(b"\n")
    end = ((start[0] + opened.count(b"\n"), len(opened) - last_break - 1) if last_break >= 0
           else (start[0], start[1] + len(opened)))
    return EndsBefore(start, end)


def joined_values(values, lines):
    """The values of a JoinedStr as our view lists them (see the module docstring)."""
    kept = []
    for i, value in enumerate(values):
        if isinstance(value, ast.Constant):
            start, end = position(value), end_position(value)
            if value.value == "":
                continue
            following = values[i + 1] if i + 1 < len(values) else None
            if isinstance(following, ast.FormattedValue) and end > position(following):
                part = literal_part(value, following, lines)
                if part is not None:
                    kept.append(part)
                continue
        kept.append(value)
    return kept


def expected_nodes(tree, source):
    """CPython's breadth-first walk in our format."""
    lines = source.encode("utf-8", "surrogatepass").splitlines(keepends=True)
    out = []
    queue = collections.deque([tree])
    while queue:
        node = queue.popleft()
        if isinstance(node, (tuple, EndsBefore)):
            out.append(line(*node) if isinstance(node, tuple) else node)
            continue
        if hasattr(node, "lineno"):
            out.append(line(type(node).__name__, position(node), end_position(node)))
        else:
            out.append(type(node).__name__)
        children = [c for c in ast.iter_child_nodes(node) if not isinstance(c, SKIPPED)]
        if isinstance(node, ast.JoinedStr):
            children = joined_values(children, lines)
        queue.extend(children)
    return out


def our_nodes(source, minor):
    """Our list in the format of `expected_nodes`."""
    out = []
    for kind, span in native.list_syntax_nodes(source, 3, minor):
        out.append(kind if span is None else line(kind, span[:2], span[2:]))
    return out


def agrees(ours, expected):
    if isinstance(expected, EndsBefore):
        return expected.agrees(ours)
    return ours == expected


def difference(ours, expected):
    """None when the lists agree; otherwise where they first part."""
    for i, (mine, theirs) in enumerate(zip(ours, expected)):
        if not agrees(mine, theirs):
            return f"node {i}: ours {mine!r}, CPython {theirs!r}"
    if len(ours) != len(expected):
        return f"{len(ours)} nodes, CPython {len(expected)}"
    return None


def check(source):
    try:
        tree = ast.parse(source)
    except (SyntaxError, ValueError, RecursionError, MemoryError):
        return "refused by CPython", None
    minor = sys.version_info.minor
    refusal = native.check_syntax(source, 3, minor)
    if refusal is not None:
        return "compared", f"check_syntax refused: {refusal}"
    return "compared", difference(our_nodes(source, minor), expected_nodes(tree, source))


if __name__ == "__main__":
    sys.exit(module_corpus.main("list_syntax_nodes vs ast.walk", check, __doc__.splitlines()[0],
                                sample_share=SAMPLE_SHARE))
