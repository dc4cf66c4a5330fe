"""Reference model of the rule-authoring facts of a module: calls and the local call edges they
make, assignment references, comparisons, and class declarations with their methods.

Plain Python over CPython's `ast`. Rows are plain tuples in the argument order of the model
objects: a position is (line, column) with the column in UTF-8 bytes, as `ast` counts it; a
definition identity is (name, position); a reference description is (kind, dotted name, terminal
name, receiver name, parts); a literal argument is (index, kind, type name, value), its value as
`ast` gives it (None for `...`). Walks over chains use loops, so long chains do not reach the
interpreter's recursion limit.
"""

import ast

from naming_model import decorator_name

FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
LOOPS = (ast.For, ast.AsyncFor, ast.While)
LITERAL_KINDS = ((bool, "boolean"), (str, "string"), (bytes, "bytes"), (int, "integer"),
                 (float, "float"), (complex, "complex"))


def walk_with_parents(module):
    """The nodes in `ast.walk` order and, for each, the position of its parent (None: module)."""
    nodes, parents = [module], [None]
    at = 0
    while at < len(nodes):
        for child in ast.iter_child_nodes(nodes[at]):
            nodes.append(child)
            parents.append(at)
        at += 1
    return nodes, parents


def ancestors(nodes, parents, index):
    """The ancestors of a node, nearest first."""
    at = parents[index]
    while at is not None:
        yield nodes[at]
        at = parents[at]


def position(node):
    return (node.lineno, node.col_offset)


def identity(definition):
    return (definition.name, position(definition))


def first(found):
    return next(iter(found), None)


# ---- reference descriptions ----------------------------------------------------------------

def lenient_name(node):
    """`v.a` is the name of `v` and "." and `a`, or `a` alone when `v` has none; a name is its
    identifier; anything else has none."""
    attributes = []
    while isinstance(node, ast.Attribute):
        attributes.append(node.attr)
        node = node.value
    head = [node.id] if isinstance(node, ast.Name) else []
    if not head and not attributes:
        return None
    return ".".join(head + attributes[::-1])


def terminal_name(node):
    while isinstance(node, ast.Subscript):
        node = node.value
    if isinstance(node, ast.Name):
        return node.id
    if isinstance(node, ast.Attribute):
        return node.attr
    return None


def strict_parts(node):
    """The dotted pieces with subscripts passed over; empty unless the chain starts at a name."""
    attributes = []
    while True:
        while isinstance(node, ast.Subscript):
            node = node.value
        if not isinstance(node, ast.Attribute):
            break
        attributes.append(node.attr)
        node = node.value
    if not isinstance(node, ast.Name):
        return ()
    return (node.id, *attributes[::-1])


def reference(node):
    kind = {ast.Name: "name", ast.Attribute: "attribute", ast.Subscript: "subscript"}.get(
        type(node), "other")
    receiver = terminal_name(node.value) if isinstance(node, ast.Attribute) else None
    return (kind, lenient_name(node), terminal_name(node), receiver, strict_parts(node))


# ---- calls -----------------------------------------------------------------------------------

def literal_argument(index, argument):
    if not isinstance(argument, ast.Constant):
        return None
    value = argument.value
    if value is None:
        return (index, "none", "NoneType", None)
    if value is Ellipsis:
        return (index, "ellipsis", "NoneType", None)
    for kind_type, kind in LITERAL_KINDS:
        if isinstance(value, kind_type):
            return (index, kind, type(value).__name__, value)
    return None


def literal_arguments(call):
    found = (literal_argument(index, argument) for index, argument in enumerate(call.args))
    return tuple(row for row in found if row is not None)


def call_rows(module):
    """(named calls, local call edges)."""
    nodes, parents = walk_with_parents(module)
    calls, edges = [], []
    for index, node in enumerate(nodes):
        if not isinstance(node, ast.Call):
            continue
        around = list(ancestors(nodes, parents, index))
        classes = tuple(identity(n) for n in around if isinstance(n, ast.ClassDef))
        functions = tuple(identity(n) for n in around if isinstance(n, FUNCTIONS))
        in_loop = any(isinstance(n, LOOPS) for n in around)
        callee = reference(node.func)
        calls.append((position(node), callee[1], callee, first(classes), first(functions),
                      classes, functions, in_loop, literal_arguments(node),
                      bool(around) and isinstance(around[0], ast.Expr),
                      isinstance(node.func, ast.Name) and node.func.id == "super"))
        for depth, caller in enumerate(around):
            if isinstance(caller, FUNCTIONS):
                caller_class = first(identity(n) for n in around[depth + 1:]
                                     if isinstance(n, ast.ClassDef))
                edges.append((position(node), identity(caller), caller_class, callee, in_loop))
    return calls, edges


# ---- assignments and comparisons -------------------------------------------------------------

def stored_names(target):
    names, pending = [], [target]
    while pending:
        node = pending.pop()
        if isinstance(node, ast.Starred):
            pending.append(node.value)
        elif isinstance(node, (ast.List, ast.Tuple)):
            pending.extend(reversed(node.elts))
        elif isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store):
            names.append(node.id)
    return names


def value_reference(value):
    if isinstance(value, (ast.Name, ast.Attribute)) and strict_parts(value):
        return reference(value)
    return None


def operand(node):
    return reference(node) if isinstance(node, (ast.Name, ast.Attribute, ast.Subscript)) else None


def reference_rows(module):
    """(assignment references, comparisons)."""
    nodes, parents = walk_with_parents(module)
    assignments, comparisons = [], []
    for index, node in enumerate(nodes):
        if isinstance(node, (ast.Assign, ast.AnnAssign)):
            targets = node.targets if isinstance(node, ast.Assign) else [node.target]
            around = list(ancestors(nodes, parents, index))
            assignments.append((
                position(node),
                first(identity(n) for n in around if isinstance(n, ast.ClassDef)),
                first(identity(n) for n in around if isinstance(n, FUNCTIONS)),
                tuple(name for target in targets for name in stored_names(target)),
                value_reference(node.value)))
        elif isinstance(node, ast.Compare):
            comparisons.append((position(node),
                                tuple(operand(o) for o in [node.left, *node.comparators])))
    return assignments, comparisons


# ---- class declarations ----------------------------------------------------------------------

def base_name(node):
    while isinstance(node, ast.Subscript):
        node = node.value
    if isinstance(node, ast.Attribute):
        return node.attr
    if isinstance(node, ast.Name):
        return node.id
    return None


def decorator_names(definition):
    return tuple(name for name in map(decorator_name, definition.decorator_list) if name)


def class_rows(module):
    nodes, parents = walk_with_parents(module)
    rows = []
    for index, node in enumerate(nodes):
        if not isinstance(node, ast.ClassDef):
            continue
        owner = identity(node)
        methods = tuple((method.name, decorator_names(method), position(method), owner)
                        for method in node.body if isinstance(method, FUNCTIONS))
        rows.append((node.name,
                     tuple(name for name in map(base_name, node.bases) if name is not None),
                     decorator_names(node), position(node),
                     isinstance(nodes[parents[index]], ast.Module), methods))
    return rows
