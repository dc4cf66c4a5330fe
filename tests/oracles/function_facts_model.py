"""Reference model of the function facts of a module, over CPython's `ast`.

Written from the rules of the fact families, independently of the module's C++ code:

- contract rows: one per function definition in source order, with the return annotation's
  category and text, the first value-returning `return` of the body and whether the body yields;
- metric rows: one per function definition, plain ones then `async` ones, each breadth first,
  with the size counts, and the rows of the module-level definitions.

`render` also writes annotations the way `ast.unparse` does where the two conventions differ
(`cpython=True`), so that an oracle can show that those are the only differences.
"""

import ast
import math

CATEGORIES = {
    "NoReturn": "none",
    "Never": "none",
    "bool": "bool",
    "TypeGuard": "type-guard",
    "TypeIs": "type-is",
    "Iterator": "iterator",
    "Generator": "generator",
    "AsyncIterator": "async-iterator",
    "AsyncGenerator": "async-generator",
}

PRECEDENCES = {
    ast.BitOr: (1, "|"), ast.BitXor: (2, "^"), ast.BitAnd: (3, "&"),
    ast.LShift: (4, "<<"), ast.RShift: (4, ">>"),
    ast.Add: (5, "+"), ast.Sub: (5, "-"),
    ast.Mult: (6, "*"), ast.MatMult: (6, "@"), ast.Div: (6, "/"), ast.FloorDiv: (6, "//"),
    ast.Mod: (6, "%"),
    ast.Pow: (7, "**"),
}

U64_MAX = 2 ** 64 - 1
FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
RECEIVERS = ("self", "cls")


class Unrendered(Exception):
    """The expression holds something that is not written back."""


def is_string(node):
    return isinstance(node, ast.Constant) and isinstance(node.value, str)


# ---- contracts ----------------------------------------------------------------------------

def breadth_first_functions(tree):
    """Plain definitions breadth first, then `async` ones breadth first."""
    nodes = list(ast.walk(tree))
    return ([n for n in nodes if isinstance(n, ast.FunctionDef)]
            + [n for n in nodes if isinstance(n, ast.AsyncFunctionDef)])


def return_shape(node):
    """(start of the first value return as (line, column) or None, yields) below one node."""
    value_return = None
    yields = False
    pending = [node]
    while pending:
        current = pending.pop()
        if isinstance(current, FUNCTIONS + (ast.ClassDef, ast.Lambda)):
            continue
        if isinstance(current, ast.Return):
            none = isinstance(current.value, ast.Constant) and current.value.value is None
            if current.value is not None and not none and value_return is None:
                value_return = (current.lineno, current.col_offset)
            continue
        if isinstance(current, (ast.Yield, ast.YieldFrom)):
            yields = True
            continue
        pending.extend(reversed(list(ast.iter_child_nodes(current))))
    return value_return, yields


def expression_category(node):
    if isinstance(node, ast.Constant) and node.value is None:
        return "none"
    looked_at = node.value if isinstance(node, ast.Subscript) else node
    if isinstance(looked_at, ast.Name):
        return CATEGORIES.get(looked_at.id, "other")
    if isinstance(looked_at, ast.Attribute):
        return CATEGORIES.get(looked_at.attr, "other")
    return "other"


def annotation_category(annotation, source):
    """(category, text or None)."""
    if annotation is None:
        return "missing", "missing"
    if is_string(annotation):
        try:
            parsed = ast.parse(annotation.value, mode="eval")
        except (SyntaxError, ValueError, UnicodeError, MemoryError, RecursionError):
            return "other", annotation.value
        return expression_category(parsed.body), annotation.value
    try:
        text = render(annotation, 0, source)
    except Unrendered:
        text = None
    return expression_category(annotation), text


def in_source_order(functions):
    return sorted(functions, key=lambda f: (f.lineno, f.col_offset))


def contract_rows(functions, source):
    """(name, category, text, value return, line, column, yields) per definition, for the
    definitions of `breadth_first_functions`."""
    rows = []
    for function in in_source_order(functions):
        value_return, yields = None, False
        for statement in function.body:
            found, statement_yields = return_shape(statement)
            yields = yields or statement_yields
            value_return = value_return or found
        category, text = annotation_category(function.returns, source)
        rows.append((function.name, category, text, value_return, function.lineno,
                     function.col_offset, yields))
    return rows


# ---- annotation text ------------------------------------------------------------------------

def quoted(value, cpython_prefix=""):
    quote = '"' if "'" in value and '"' not in value else "'"
    out = []
    for c in value:
        code = ord(c)
        if c == "\t":
            out.append("\\t")
        elif c == "\n":
            out.append("\\n")
        elif c == "\r":
            out.append("\\r")
        elif c == "\\":
            out.append("\\\\")
        elif c == quote:
            out.append("\\" + quote)
        elif code < 0x20 or code == 0x7F:
            out.append("\\x%02x" % code)
        elif code <= 0x7E:
            out.append(c)
        else:
            raise Unrendered
    return cpython_prefix + quote + "".join(out) + quote


def positional(value):
    if not math.isfinite(value) or not (value == 0 or 1e-4 <= abs(value) < 1e16):
        raise Unrendered
    return repr(float(value))  # in this range Python writes the shortest form positionally


def number(value, node, source, cpython):
    if isinstance(value, int):
        if value <= U64_MAX or cpython:
            return str(value)
        return ast.get_source_segment(source, node)
    if isinstance(value, float):
        return positional(value)
    if value.real != 0:
        raise Unrendered
    text = positional(value.imag)
    return (text[:-2] if text.endswith(".0") else text) + "j"


def constant(node, source, cpython):
    value = node.value
    if value is None or value is True or value is False:
        return repr(value)
    if value is Ellipsis:
        return "..."
    if isinstance(value, str):
        return quoted(value, "u" if cpython and node.kind == "u" else "")
    if isinstance(value, (int, float, complex)):
        return number(value, node, source, cpython)
    raise Unrendered  # bytes


def primary(node):
    if not isinstance(node, (ast.Name, ast.Attribute, ast.Subscript, ast.Call)):
        raise Unrendered
    return node


def elements_view(elements, source, cpython):
    texts = [render(e, 0, source, cpython) for e in elements]
    return texts[0] + "," if len(texts) == 1 else ", ".join(texts)


def render(node, minimum, source, cpython=False):
    """The expression as text. With `cpython`, `**` groups to the right, integers beyond 64 bits
    are decimal and strings keep a `u` prefix, as `ast.unparse` writes them."""
    if isinstance(node, ast.Name):
        return node.id
    if isinstance(node, ast.Attribute):
        return render(primary(node.value), 0, source, cpython) + "." + node.attr
    if isinstance(node, ast.Subscript):
        value = render(primary(node.value), 0, source, cpython)
        if isinstance(node.slice, ast.Tuple) and node.slice.elts:
            return value + "[" + elements_view(node.slice.elts, source, cpython) + "]"
        return value + "[" + render(node.slice, 0, source, cpython) + "]"
    if isinstance(node, ast.Call):
        parts = [render(a, 0, source, cpython) for a in node.args]
        for keyword in node.keywords:
            value = render(keyword.value, 0, source, cpython)
            parts.append("**" + value if keyword.arg is None else keyword.arg + "=" + value)
        return render(primary(node.func), 0, source, cpython) + "(" + ", ".join(parts) + ")"
    if isinstance(node, ast.BinOp):
        precedence, operator = PRECEDENCES[type(node.op)]
        left, right = precedence, precedence + 1
        if cpython and isinstance(node.op, ast.Pow):
            left, right = precedence + 1, precedence
        text = (render(node.left, left, source, cpython) + " " + operator + " "
                + render(node.right, right, source, cpython))
        return "(" + text + ")" if precedence < minimum else text
    if isinstance(node, ast.Starred):
        return "*" + render(node.value, 0, source, cpython)
    if isinstance(node, ast.List):
        return "[" + ", ".join(render(e, 0, source, cpython) for e in node.elts) + "]"
    if isinstance(node, ast.Tuple):
        return "(" + elements_view(node.elts, source, cpython) + ")" if node.elts else "()"
    if isinstance(node, ast.Constant):
        return constant(node, source, cpython)
    raise Unrendered


# ---- metrics --------------------------------------------------------------------------------

def dotted_call_name(node):
    if isinstance(node, ast.Name):
        return node.id
    if isinstance(node, ast.Attribute):
        inner = dotted_call_name(node.value)
        return None if inner is None else inner + "." + node.attr
    return None


def assigned_names(node):
    if isinstance(node, ast.Assign):
        return [t.id for t in node.targets if isinstance(t, ast.Name)]
    if isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
        return [node.target.id]
    return []


def metric_row(function):
    statements = 0
    calls = set()
    local_names = set()
    below = list(ast.walk(function))[1:]
    for node in below:
        statements += isinstance(node, ast.stmt)
        if isinstance(node, ast.Call):
            name = dotted_call_name(node.func)
            if name is not None:
                calls.add(name)
        local_names.update(assigned_names(node))
    arguments = function.args
    every = arguments.posonlyargs + arguments.args + arguments.kwonlyargs
    every += [a for a in (arguments.vararg, arguments.kwarg) if a is not None]
    names = {a.arg for a in every} - set(RECEIVERS)
    positional_count = sum(a.arg not in RECEIVERS
                           for a in arguments.posonlyargs + arguments.args)
    name = function.name
    dunder = len(name) >= 2 and name.startswith("__") and name.endswith("__")
    return (name, function.lineno, function.col_offset, statements, len(calls),
            len(local_names), len(names), positional_count, dunder)


def metric_rows(tree, functions):
    """(rows, module-level indexes), for the definitions of `breadth_first_functions`."""
    position = {id(f): i for i, f in enumerate(functions)}
    module_level = [position[id(s)] for s in tree.body if isinstance(s, FUNCTIONS)]
    return [metric_row(f) for f in functions], module_level
